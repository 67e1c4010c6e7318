// The report runner over a scratch information base: passes by month, page breaks between copies in rich text and
// rows between copies in Excel, the value texts of items, the payment placeholders of receipts, the output-format
// codes, the saved period, the parameters, a second start refused and a save that finds no free name.
#include "reports/report_runner.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "database/dm_fixture.h"
#include "support/author.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/zipio.h"
#include "platform/tdatetime.h"
#include "shell/rve_work.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

// Builds one report column. In the value tests below Format 1 turns a text to capitals and 3
// capitalises each word. The formula is an expression over table fields, report variables such as
// ДатНач, and parameters.
TInfoColumn Item(const char* name, const char* type, int len, int dec, int format, const char* formula) {
    TInfoColumn c;
    c.Name = QString::fromUtf8(name);
    c.Type = QString::fromUtf8(type);
    c.Len = static_cast<quint16>(len);
    c.Dec = static_cast<quint16>(dec);
    c.Format = static_cast<quint16>(format);
    c.Formula = QString::fromUtf8(formula);
    return c;
}

// Writes bytes as an SQL hexadecimal literal, so binary template data can stand inside the
// statement text without escaping.
QString Hex(const QByteArray& bytes) { return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\''); }

// Counts the paragraphs that start a new page. The first copy needs no break, so with two copies
// to a page, five copies give 2 and three give 1.
int PageBreaks(const richdoc::Document& doc) {
    int n = 0;
    for (QTextBlock b = doc.Text().begin(); b.isValid(); b = b.next())
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ++n;
    return n;
}

// Sets up one house with three accounts, a rich-text item template and a runner whose outputs are
// caught in members. A test adds a report row, runs it and reads what was caught.
class RunnerTest : public DmTest {
protected:
    RunnerTest() : runner(dm) {
        // Moves the standard folders to test locations, so this has to come before the first use
        // of a work folder.
        QStandardPaths::setTestModeEnabled(true);
        SetDatabaseName(dm, QStringLiteral("runner_") +
                             QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The work date supplies the period when none was saved: the tests without a saved period
        // print 01.03.2024 and are offered 202403.
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        // Files of an earlier run, such as a saved period or a workbook, would change the results,
        // so the folder is removed and then created afresh.
        QDir(DatabaseWorkFolder()).removeRecursively();
        CreateWorkFolders();
        runner.Pump = nullptr;
        // Keeps each call as a pair of maximum and position, so a test can check both the number
        // of steps and their ends.
        runner.Progress = [this](int max, int position, const QString&) { progress.push_back({max, position}); };
        // The document's ownership passes to the fixture, which keeps it after the run for the
        // checks. The next document shown replaces it.
        runner.ShowDocument = [this](const QString& caption, std::unique_ptr<richdoc::Document> doc, bool) {
            shownCaption = caption;
            shown = std::move(doc);
        };
        runner.OpenFile = [this](const QString& file) {
            opened << file;
            return true;
        };
        runner.AskParms = nullptr;
        // The flats are 2, 1 and 3 for ids 11, 12 and 13, so an order by flat differs from an
        // order by id. The areas 45.5, 60 and 0 cover a false comparison, a true one and a zero.
        Sql({"insert into `streets` (`id`, `street`) values (1, 'Ленина')",
             "insert into `houses` (`id`, `street`, `home`) values (5, 'Ленина', 12)",
             "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `flat`, `space_total`) values "
             "(11, '0000000011', 'Иванов', 5, 2, 45.5), (12, '0000000012', 'Петров', 5, 1, 60), "
             "(13, '0000000013', 'Сидоров', 5, 3, 0)"});
        // The rich-text item template: one paragraph of placeholders.
        richdoc::Document item;
        // The words that match item names are replaced by values. "Счет" names no item, so it
        // stays in the output as plain text.
        item.AddParagraph(QStringLiteral("Счет Код Фамилия ДатаС Площадь Признак"), 0, 0);
        // СуммаПлатежа is also the beginning of СуммаПлатежаПрописью, which makes this line a
        // check that placeholders are matched as whole words.
        item.AddParagraph(QStringLiteral("ИмяПлатежа: СуммаПлатежа (СуммаПлатежаПрописью)"), 0, 0);
        db.Conn().Execute(QStringLiteral("insert into `template` (`alias`, `name`, `type`, `format`, `template`) values "
                                         "('tpl_item', 'Квитанция', 'Temp', 'rvf', ") +
                          Hex(richdoc::SaveContainer(item)) + QLatin1Char(')'));
        db.Conn().Commit();
        // These are the default columns. A test that needs others changes items before AddReport,
        // which writes them into the report row.
        items = {Item("Код", "C", 10, 0, 0, "accounts.code"), Item("Фамилия", "C", 20, 0, 1, "accounts.last_name"),
                 Item("ДатаС", "D", 10, 0, 0, "ДатНач"), Item("Площадь", "N", 10, 2, 0, "accounts.space_total"),
                 Item("Признак", "L", 1, 0, 0, "accounts.space_total > 50")};
    }
    ~RunnerTest() override { QDir(DatabaseWorkFolder()).removeRecursively(); }

    // A report row of type "template" with the items, the header and the template choice.
    void AddReport(const QString& alias, const TReportDefine& define, const TInfoMask& mask, const QString& idTable,
                   const TArrInfoParm& parms = {}, const QString& before = QString()) {
        // The lists are stored as text with one entry a line, joined by CR LF. The items are taken
        // from the member as it stands at the call, so later changes to it do not touch a report
        // already added.
        sql::Query q(db.Conn());
        q.Add(QStringLiteral("insert into `reports` (`alias`, `name`, `idtable`, `type`, `mode`, `parm`, `template`, "
                             "`details`, `items`, `befor`) values (:alias, :name, :idtable, 'template', 'report', "
                             ":parm, :template, :details, :items, :befor)"));
        q.Bind(QStringLiteral("alias"), alias);
        q.Bind(QStringLiteral("name"), QStringLiteral("Отчет ") + alias);
        q.Bind(QStringLiteral("idtable"), idTable);
        q.Bind(QStringLiteral("parm"), ParmListToText(parms).join(QStringLiteral("\r\n")));
        q.Bind(QStringLiteral("template"), InfoMaskToText(mask));
        q.Bind(QStringLiteral("details"), ReportDefineToText(define).join(QStringLiteral("\r\n")));
        q.Bind(QStringLiteral("items"), ColumnListToText(items).join(QStringLiteral("\r\n")));
        q.Bind(QStringLiteral("befor"), before);
        q.Exec();
        db.Conn().Commit();
    }

    bool Run(const QString& alias, const QString& account = QStringLiteral("0000000011"),
             const std::optional<TPaymentReceipt>& receipt = {}, qint64 house = 5) {
        TExecute exec;
        exec.ObjectAlias = alias;
        // "no" runs the report without the period dialog. A test that wants the dialog builds its
        // own TExecute.
        exec.Dialog = QStringLiteral("no");
        const bool ok = runner.RunReport(exec, account, receipt, house);
        return ok;
    }

    // Returns the row's id as text, the form in which SavedPeriodFile takes it. The report has to
    // be added first.
    QString ReportId(const QString& alias) {
        auto ds = dm.OpenRead({QStringLiteral("select `id` from `reports` where `alias`=:a")}, {{QStringLiteral("a"), alias}});
        return ds->AsString(0);
    }

    // Names a rich-text template and no Excel one, so the output format is fixed.
    static TInfoMask RichMask() {
        TInfoMask m;
        m.ItemSheet = QStringLiteral("tpl_item");
        return m;
    }

    TReportRunner runner;
    TArrInfoColumn items;
    std::vector<std::pair<int, int>> progress;
    QString shownCaption;
    std::unique_ptr<richdoc::Document> shown;
    QStringList opened;
};

}  // namespace

TEST(ReportValues, EachKindOfValueHasItsText) {
    // The item descriptions are locals and the cases point at them, so they must outlive the
    // table.
    TInfoColumn money = Item("Сумма", "N", 10, 2, 1, "");
    TInfoColumn text = Item("Имя", "C", 5, 0, 1, "");
    TInfoColumn proper = Item("Имя", "C", 5, 0, 3, "");
    TInfoColumn date = Item("Дата", "D", 10, 0, 0, "");
    struct Case {
        ::Value value;
        const TInfoColumn* item;
        // With 1 here the text keeps its letters as they are, and a blank text becomes spaces to
        // the column's length: Len 5 gives five. With 0 the column's format is applied.
        int varOt;
        const char* text;
    };
    // The kind of the value decides before the column's type: a true boolean prints "X" even in a
    // numeric column. Zero, false and null print nothing. A six-letter name is not cut by a length
    // of 5.
    const Case cases[] = {
        {::Value(0.0), &money, 0, ""},
        {::Value(1234.5), &money, 0, "1 234.50"},
        {::Value(true), &money, 0, "X"},
        {::Value(false), &money, 0, ""},
        {::Value(QStringLiteral("иванов")), &text, 0, "ИВАНОВ"},
        {::Value(QStringLiteral("иванов иван")), &proper, 0, "Иванов Иван"},
        {::Value(QStringLiteral("   ")), &text, 1, "     "},
        {::Value(QStringLiteral("иванов")), &text, 1, "иванов"},
        {::Value::Date(tdt::EncodeDate(2024, 3, 5)), &date, 0, "05.03.2024"},
        {::Value(), &money, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemValueText(c.value, *c.item, c.varOt), QString::fromUtf8(c.text)) << c.text;
}

TEST(ReportValues, OutputFormatCodesSayWhetherTheOutputMaySwitch) {
    TInfoMask both;
    both.ItemSheet = QStringLiteral("a");
    both.ItemExcelSheet = QStringLiteral("b");
    TInfoMask rich;
    rich.ItemSheet = QStringLiteral("a");
    TInfoMask excel;
    excel.ItemExcelSheet = QStringLiteral("b");
    // The first character is the chosen output, 1 for Excel and 0 for rich text. A second "0"
    // follows when one template alone exists, which means the choice is fixed.
    EXPECT_EQ(OutputFormatCode(true, both), QStringLiteral("1"));
    EXPECT_EQ(OutputFormatCode(false, both), QStringLiteral("0"));
    EXPECT_EQ(OutputFormatCode(false, rich), QStringLiteral("00"));
    EXPECT_EQ(OutputFormatCode(true, excel), QStringLiteral("10"));
}

TEST_F(RunnerTest, MonthsMakeOnePassEachWithTheirOwnDates) {
    TReportDefine define;
    define.Month = true;
    // Two copies to a page, so a break falls before the third copy, the fifth and so on.
    define.RowsList = 2;
    AddReport(QStringLiteral("months"), define, RichMask(), QStringLiteral("accounts"));
    const QString id = ReportId(QStringLiteral("months"));
    // Five months from the saved period: passes for November to March, a break before the 3rd and 5th copies.
    WriteSavedPeriod(SavedPeriodFile(id), tdt::EncodeDate(2023, 11, 1), tdt::EncodeDate(2024, 3, 31));
    ASSERT_TRUE(Run(QStringLiteral("months")));
    EXPECT_EQ(runner.PassesMade, 5);
    // Each pass covers its whole month, from the first day to the last, across the change of year
    // and with 29 days in February 2024.
    EXPECT_EQ(runner.PassPeriods, (QStringList{"20231101-20231130", "20231201-20231231", "20240101-20240131",
                                               "20240201-20240229", "20240301-20240331"}));
    // Five items in each of five passes make 25 steps.
    EXPECT_EQ(runner.ProgressMax, 5 * 5);
    EXPECT_TRUE(progress.empty());  // five items show no progress
    ASSERT_TRUE(shown);
    EXPECT_EQ(PageBreaks(*shown), 2);
    const QString text = shown->Text().toPlainText();
    // The last placeholder gives nothing, since 45.5 > 50 is false, and the space before it
    // remains. The date is the start of the pass's own month.
    EXPECT_TRUE(text.contains(QStringLiteral("Счет 0000000011 ИВАНОВ 01.11.2023 45.50 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("01.03.2024")));
    // The part after the colon is the payer's name, and it is empty because no current account is
    // set and no receipt was given.
    EXPECT_EQ(shownCaption, QStringLiteral("Отчет months: "));
    // The period is saved in the file and in the row.
    double d1 = 0, d2 = 0;
    ReadSavedPeriod(SavedPeriodFile(id), d1, d2);
    EXPECT_EQ(DateToStr(d1), QStringLiteral("01.11.2023"));
    EXPECT_EQ(DateToStr(d2), QStringLiteral("31.03.2024"));
    auto row = dm.OpenRead({QStringLiteral("select `date1`, `date2` from `reports` where `alias`='months'")});
    EXPECT_EQ(DateToStr(row->AsDateTime(0)), QStringLiteral("01.11.2023"));

    // Three months: three passes, the progress maximum items x 3.
    WriteSavedPeriod(SavedPeriodFile(id), tdt::EncodeDate(2024, 1, 1), tdt::EncodeDate(2024, 3, 31));
    ASSERT_TRUE(Run(QStringLiteral("months")));
    EXPECT_EQ(runner.PassesMade, 3);
    EXPECT_EQ(runner.ProgressMax, 15);
    EXPECT_EQ(PageBreaks(*shown), 1);

    // The start after the end: no pass, an empty document.
    WriteSavedPeriod(SavedPeriodFile(id), tdt::EncodeDate(2024, 3, 1), tdt::EncodeDate(2024, 1, 31));
    // A period that runs backwards is not an error: the run succeeds and still shows a document,
    // one without text.
    ASSERT_TRUE(Run(QStringLiteral("months")));
    EXPECT_EQ(runner.PassesMade, 0);
    EXPECT_TRUE(shown->Text().toPlainText().trimmed().isEmpty());
}

TEST_F(RunnerTest, AHouseReportMakesACopyPerAccountAndReceiptPlaceholdersAreWholeWords) {
    TReportDefine define;
    define.RowsList = 0;
    // With houses as the table the run makes its copies from the accounts of house 5, the default
    // argument of Run, so the account code may be empty.
    AddReport(QStringLiteral("house"), define, RichMask(), QStringLiteral("houses"));
    TPaymentReceipt receipt;
    // Money counts kopecks: 15000 is 150.00 and 55 is 0.55, so the total in words is 150 roubles
    // 55 kopecks.
    receipt.Lines = {{QStringLiteral("Оплата"), Money(15000)}, {QStringLiteral("Пени"), Money(55)}};
    receipt.Holder = QStringLiteral("Иванов И. И.");
    ASSERT_TRUE(Run(QStringLiteral("house"), QString(), receipt));
    EXPECT_EQ(runner.PassesMade, 3);
    ASSERT_TRUE(shown);
    EXPECT_EQ(PageBreaks(*shown), 0);  // rowslist 0: no page breaks
    const QString text = shown->Text().toPlainText();
    // The accounts of the house by flat; a True comparison prints "X", zero prints nothing.
    const qsizetype petrov = text.indexOf(QStringLiteral("Счет 0000000012 ПЕТРОВ 01.03.2024 60.00 X"));
    const qsizetype ivanov = text.indexOf(QStringLiteral("Счет 0000000011 ИВАНОВ 01.03.2024 45.50 "));
    // Sidorov's area is zero and his comparison false. Both print nothing, which leaves the
    // template's two spaces after the date.
    const qsizetype sidorov = text.indexOf(QStringLiteral("Счет 0000000013 СИДОРОВ 01.03.2024  "));
    // indexOf gives -1 for a missing text, so this check and the two after it prove that all three
    // copies are there and stand in the order of flats 1, 2, 3.
    EXPECT_GE(petrov, 0);
    EXPECT_GT(ivanov, petrov);
    EXPECT_GT(sidorov, ivanov);
    // The receipt's names and amounts one a line, each amount filled to 12 characters, the total in words.
    EXPECT_EQ(text.count(QStringLiteral("Оплата\nПени: 150.00      \n0.55         (Сто пятьдесят рублей 55 копеек)")), 3)
        << text.toStdString();
    // If СуммаПлатежа were replaced inside the longer placeholder, its ending "Прописью" would be
    // left in the text.
    EXPECT_FALSE(text.contains(QStringLiteral("Прописью")));
    EXPECT_EQ(shownCaption, QStringLiteral("Отчет house: Ленина, 12"));

    // A receipt of one account is named after its payer.
    AddReport(QStringLiteral("ticket"), define, RichMask(), QStringLiteral("accounts"));
    // The holder of the current account differs from the receipt's on purpose: the receipt's name
    // wins when there is one, and the run without a receipt falls back to this one.
    shell.SetCurrentAccount({.Holder = QStringLiteral("Петров П. П.")});
    ASSERT_TRUE(Run(QStringLiteral("ticket"), QStringLiteral("0000000011"), receipt));
    EXPECT_EQ(shownCaption, QStringLiteral("Отчет ticket: Иванов И. И."));
    ASSERT_TRUE(Run(QStringLiteral("ticket")));
    EXPECT_EQ(shownCaption, QStringLiteral("Отчет ticket: Петров П. П."));
}

TEST_F(RunnerTest, AHouseRunCommitsNothingPerDocumentAndLeavesNoTransactionOpen) {
    TReportDefine define;
    define.RowsList = 0;
    AddReport(QStringLiteral("house"), define, RichMask(), QStringLiteral("houses"));
    const auto commits = [this] {
        // Com_commit counts the COMMIT statements of the session, so it must be asked on the
        // connection the runner works through.
        return dm.Conn().Open(QStringLiteral("show session status like 'Com_commit'"))->AsInteger(QStringLiteral("Value"));
    };
    const auto runCommits = [&] {
        // The difference around one run leaves out the commits made while the test data is set up.
        const qint64 before = commits();
        EXPECT_TRUE(Run(QStringLiteral("house"), QString()));
        return commits() - before;
    };
    // The first run gives the number to compare with, so the test does not fix how many commits a
    // run makes, only that it does not grow with the documents.
    const qint64 three = runCommits();
    EXPECT_EQ(runner.PassesMade, 3);
    Sql({"insert into `accounts` (`id`, `code`, `last_name`, `addres`, `flat`) values "
         "(14, '0000000014', 'Орлов', 5, 4), (15, '0000000015', 'Зайцев', 5, 5), (16, '0000000016', 'Белов', 5, 6)"});
    // Twice the documents, the same commits: the reads of a document share the run's one read transaction.
    EXPECT_EQ(runCommits(), three);
    EXPECT_EQ(runner.PassesMade, 6);
    // Read after the runs, 0 says that the shared transaction has been closed.
    EXPECT_EQ(dm.Conn().Open(QStringLiteral("select @@in_transaction"))->AsInteger(0), 0);
}

TEST_F(RunnerTest, ParametersBecomeVariablesAndCancelEndsTheRunWithoutOutput) {
    TArrInfoParm parms;
    TInfoParm p;
    p.Name = QStringLiteral("Множитель");
    p.Type = QStringLiteral("N");
    p.Len = 3;
    p.Init = QStringLiteral("2");
    parms << p;
    // The parameter's name is used in the formula as a variable, so the answer can be seen in the
    // printed value.
    items = {Item("Код", "N", 10, 2, 0, "accounts.space_total * Множитель")};
    AddReport(QStringLiteral("parm"), TReportDefine(), RichMask(), QStringLiteral("accounts"), parms);
    QStringList asked;
    // The hook receives the list by reference and changes it in place. Returning true goes on with
    // the changed values.
    runner.AskParms = [&](TArrInfoParm& list, const QString& kind, const QString& title) {
        asked << kind + QLatin1Char('|') + title;
        list[0].Init = QStringLiteral("3");
        return true;
    };
    ASSERT_TRUE(Run(QStringLiteral("parm")));
    EXPECT_EQ(asked, QStringList{"report|Отчет parm"});
    // 45.5 x 3 = 136.50. The initial 2 would have given 91.00, so this shows that the answer was
    // used and not the stored value.
    EXPECT_EQ(runner.ValueTexts, std::vector<QString>{"136.50"});
    // Drops the document of the first run. Otherwise the later check that nothing was shown would
    // see the old one.
    shown.reset();
    runner.AskParms = [](TArrInfoParm&, const QString&, const QString&) { return false; };
    EXPECT_FALSE(Run(QStringLiteral("parm")));
    EXPECT_FALSE(shown);
    // The count is set back for the cancelled run, it does not keep the 1 of the run before.
    EXPECT_EQ(runner.PassesMade, 0);
}

TEST_F(RunnerTest, ASecondStartDuringARunIsRefusedAndTheRunnerIsFreeAfterAnError) {
    AddReport(QStringLiteral("one"), TReportDefine(), RichMask(), QStringLiteral("accounts"));
    // Starts as true, so the later check fails both when the second start is accepted and when
    // Pump is not called at all.
    bool second = true;
    // Pump is called while a run is under way, so the start inside it meets a busy runner and
    // comes back with false. The outer run goes on to its end.
    runner.Pump = [&] { second = Run(QStringLiteral("one")); };
    ASSERT_TRUE(Run(QStringLiteral("one")));
    EXPECT_FALSE(second);
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_TRUE(rec.boxes.front().text.startsWith(QStringLiteral("ReportIsRunning")));
    // Without this reset the runs below would also try to start a second one and add boxes of
    // their own.
    runner.Pump = nullptr;
    // A formula that does not compile ends the run with its error; the next run goes.
    rec.Clear();
    // The plus sign lacks its right operand. The broken item goes into the new report alone, since
    // "one" already has its items stored in its row.
    items = {Item("Код", "C", 10, 0, 0, "accounts.code +")};
    AddReport(QStringLiteral("bad"), TReportDefine(), RichMask(), QStringLiteral("accounts"));
    EXPECT_FALSE(Run(QStringLiteral("bad")));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("Field \"Код\""))) << rec.boxes[0].text.toStdString();
    // The running mark must be cleared on the error path too, or each later start would be
    // refused.
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(Run(QStringLiteral("one")));
    // An unknown alias and a rich-text report without its template say so.
    rec.Clear();
    EXPECT_FALSE(Run(QStringLiteral("nosuch")));
    AddReport(QStringLiteral("notemplate"), TReportDefine(), TInfoMask(), QStringLiteral("accounts"));
    EXPECT_FALSE(Run(QStringLiteral("notemplate")));
    // The boxes stand in the order of the runs: the unknown alias is named in its message, then
    // comes the report with an empty mask.
    EXPECT_EQ(rec.Texts(), (QStringList{"NotFoundDescReport \"nosuch\"!!!", "NotFoundTemplate"}));
}

// An item template stored in the base that would build far more than a document may (two million paragraphs of
// RTF; a container whose text is two million paragraphs of HTML) is read in the reader and refused there: the
// run says so in Russian and goes on without it, and the program runs the next report.
TEST_F(RunnerTest, AnItemTemplateThatWouldBuildTooMuchEndsInAMessage) {
    // The container starts as a valid empty document and has one entry replaced, so the refusal
    // comes from the size of its text and not from a damaged archive.
    QList<richdoc::ZipEntry> entries;
    ASSERT_TRUE(richdoc::ReadZip(richdoc::SaveContainer(richdoc::Document()), entries));
    for (auto& e : entries)
        if (e.name == QLatin1String("document.html")) e.data = QByteArray("<p>a").repeated(2000000);
    QByteArray container;
    ASSERT_TRUE(richdoc::WriteZip(entries, container));
    const QList<std::pair<const char*, QByteArray>> templates = {
        {"tpl_rtf", "{\\rtf1\\ansi " + QByteArray("a\\par ").repeated(2000000) + "}"},
        {"tpl_rvf", container},
    };
    for (const auto& [alias, bytes] : templates) {
        sql::Query q(db.Conn());
        q.Add(QStringLiteral("insert into `template` (`alias`, `name`, `type`, `format`, `template`) values "
                             "(:alias, 'Квитанция', 'Temp', 'rvf', :bytes)"));
        q.Bind(QStringLiteral("alias"), QString::fromLatin1(alias));
        // The bytes are bound as a parameter. As a hexadecimal literal they would take twice the
        // room in the statement.
        q.Bind(QStringLiteral("bytes"), bytes);
        q.Exec();
        db.Conn().Commit();
        TInfoMask mask;
        mask.ItemSheet = QString::fromLatin1(alias);
        AddReport(QStringLiteral("r_") + QString::fromLatin1(alias), TReportDefine(), mask, QStringLiteral("accounts"));
        rec.Clear();
        Run(QStringLiteral("r_") + QString::fromLatin1(alias));
        // One box exactly: the refusal is reported once and brings no further messages. The result
        // of Run is left unchecked.
        ASSERT_EQ(rec.boxes.size(), 1u) << alias;
        EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("слишком велик"))) << rec.boxes[0].text.toStdString();
        EXPECT_FALSE(runner.Running());
    }
    rec.Clear();
    AddReport(QStringLiteral("after"), TReportDefine(), RichMask(), QStringLiteral("accounts"));
    // A run with the normal template afterwards shows that the refused ones left nothing behind in
    // the runner.
    EXPECT_TRUE(Run(QStringLiteral("after")));
    EXPECT_TRUE(rec.boxes.empty());
}

// Progress shows when the last item's index is above the setting "report.progressfrom" (40 when unset or no
// number of 0 or more): from 42 items on by default.
TEST_F(RunnerTest, ProgressShowsFromTheItemThresholdOfTheSettings) {
    // The cases lie on both sides of the limit. With 40, 41 items end at index 40, which is not
    // above it, and 42 end at 41. With 5 the change lies between 6 and 7 items.
    const struct {
        const char* setting;  // nullptr: unset
        int count;
        bool shown;
    } cases[] = {
        {nullptr, 41, false}, {nullptr, 42, true}, {"5", 6, false}, {"5", 7, true}, {"x", 41, false}, {"-1", 42, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setting ? c.setting : "unset") << " " << c.count);
        // The shell keeps settings from one case to the next, so the unset case has to remove the
        // value and not merely leave it alone.
        if (c.setting) shell.SetSetting("report.progressfrom", QString::fromLatin1(c.setting));
        else shell.RemoveSetting("report.progressfrom");
        items.clear();
        for (int i = 0; i < c.count; ++i)
            items << Item(QStringLiteral("П%1").arg(i).toUtf8().constData(), "N", 5, 0, 0, "1");
        // The counts 41 and 42 occur both with and without a setting, so the letter at the end
        // keeps the aliases apart.
        const QString alias = QStringLiteral("many%1_%2").arg(c.count).arg(QString::fromLatin1(c.setting ? "s" : "u"));
        AddReport(alias, TReportDefine(), RichMask(), QStringLiteral("accounts"));
        progress.clear();
        ASSERT_TRUE(Run(alias));
        if (!c.shown) {
            EXPECT_TRUE(progress.empty());
        } else {
            // 42 items give 43 calls, from (42, 0) to (42, 42). The fatal check also guards front
            // and back below against an empty list.
            ASSERT_EQ(progress.size(), static_cast<size_t>(c.count) + 1);  // one step per item, then the end
            EXPECT_EQ(progress.front(), std::make_pair(c.count, 0));
            EXPECT_EQ(progress.back(), std::make_pair(c.count, c.count));
        }
    }
}

// Adds an Excel item template to the rich-text data of the base fixture, whose constructor has
// already filled the tables when this one runs.
class ExcelRunnerTest : public RunnerTest {
protected:
    ExcelRunnerTest() {
        // The Excel item template: a title row, a row with a marker inside a rich text and a bar-code cell.
        auto book = xlsx::Workbook::Create();
        // The sheet belongs to the workbook, so the pointer is good for as long as book lives.
        xlsx::Worksheet* s = book->Sheet(0);
        s->SetText(0, 0, QStringLiteral("Лицевой счет"));
        s->SetText(0, 1, QStringLiteral("Код"));
        // Two runs with different fonts share one cell. The marker Площадь stands in the second,
        // so a replacement that flattened the cell would lose the italic.
        xlsx::TextRun head{QStringLiteral("Общая пл.: "), {}, {}};
        head.font.bold = true;
        xlsx::TextRun tail{QStringLiteral("Площадь м2"), {}, {}};
        tail.font.italic = true;
        s->SetRichText(1, 0, {head, tail});
        s->SetText(1, 1, QStringLiteral("Фамилия"));
        QTemporaryDir dir;
        // Save returns the name it really wrote, and that name is the one to read back, not the
        // one passed in.
        const QString file = book->Save(dir.filePath(QStringLiteral("t.xlsx")));
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        db.Conn().Execute(QStringLiteral("insert into `template` (`alias`, `name`, `type`, `format`, `template`) values "
                                         "('tpl_xls', 'Таблица', 'Temp', 'xls', ") +
                          Hex(f.readAll()) + QLatin1Char(')'));
        db.Conn().Commit();
    }
    // Names an Excel template and no rich-text one, the counterpart of RichMask.
    static TInfoMask ExcelMask() {
        TInfoMask m;
        m.ItemExcelSheet = QStringLiteral("tpl_xls");
        return m;
    }
};

TEST_F(ExcelRunnerTest, CopiesWithAnEmptyRowBetweenAndABreakAfterEverySecond) {
    TReportDefine define;
    define.Format = QStringLiteral("excel");
    define.RowsList = 2;
    AddReport(QStringLiteral("xls"), define, ExcelMask(), QStringLiteral("houses"));
    ASSERT_TRUE(Run(QStringLiteral("xls")));
    // The 1 stands for Excel, and the 0 after it says there is no other template to switch to.
    EXPECT_EQ(runner.FormatCode, QStringLiteral("10"));
    EXPECT_EQ(runner.PassesMade, 3);
    ASSERT_EQ(opened.size(), 1);
    // The file handed over for opening has to be the very one that was saved.
    EXPECT_EQ(opened[0], runner.SavedFile);
    EXPECT_TRUE(runner.SavedFile.endsWith(QStringLiteral(".xlsx")));
    auto book = xlsx::Workbook::Open(runner.SavedFile);
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->Name(), QStringLiteral("Отчет xls"));
    // Copies at rows 0-1, 3-4, 6-7 once the template block is gone; the empty rows 2 and 5 between them.
    const char* codes[] = {"0000000012", "0000000011", "0000000013"};
    // Two template rows and one empty row make a step of three, so copy k starts at row 3 * k,
    // counted from 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s->Value(3 * k, 0).text, QStringLiteral("Лицевой счет"));
        EXPECT_EQ(s->Value(3 * k, 1).text, QString::fromUtf8(codes[k]));
    }
    EXPECT_EQ(s->Value(2, 0).kind, xlsx::CellKind::Empty);
    EXPECT_EQ(s->Value(1, 0).text, QStringLiteral("Общая пл.: 60.00 м2"));
    // The value went into the second run and the font stayed with it: the cell still has two runs
    // and the second is italic.
    const auto runs = s->RichText(1, 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].text, QStringLiteral("60.00 м2"));
    EXPECT_TRUE(runs[1].font.italic.value_or(false));
    // The last copy takes rows 6 and 7, so row 8 is the first one where remains of the template
    // could show.
    EXPECT_EQ(s->Value(8, 0).kind, xlsx::CellKind::Empty);  // the template block is removed
    // One page break, before the third copy (row 7 of the sheet).
    QFile f(runner.SavedFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<richdoc::ZipEntry> entries;
    ASSERT_TRUE(richdoc::ReadZip(f.readAll(), entries));
    QByteArray sheetXml;
    for (const auto& e : entries)
        if (e.name == u"xl/worksheets/sheet1.xml") sheetXml = e.data;
    EXPECT_TRUE(sheetXml.contains("<rowBreaks count=\"1\"")) << sheetXml.toStdString();
    // The id is the row, counted from 1, after which the page ends. Row 6 is the empty row before
    // the third copy.
    EXPECT_TRUE(sheetXml.contains("<brk id=\"6\""));
}

TEST_F(ExcelRunnerTest, ThePeriodDialogMaySwitchTheOutputWhenBothTemplatesExist) {
    TReportDefine define;
    define.DatePeriod = true;
    // The stored format starts the run as rich text, and the dialog's answer below moves it to
    // Excel.
    define.Format = QStringLiteral("word");
    TInfoMask both = ExcelMask();
    both.ItemSheet = QStringLiteral("tpl_item");
    AddReport(QStringLiteral("both"), define, both, QStringLiteral("accounts"));
    QStringList asked;
    // The hook gets the two months and the format code by reference, so what it assigns is what
    // the run uses.
    runner.AskPeriod = [&](QString& p1, QString& p2, QString& code, const QString& info) {
        asked << p1 + QLatin1Char('-') + p2 + QLatin1Char(' ') + code + QLatin1Char(' ') + info;
        // Moves the start to 1 January 2024. The second month is left at 202403, so the period
        // still ends on 31 March.
        p1 = QStringLiteral("202401");
        code = QStringLiteral("1");
        return true;
    };
    // Run asks for no dialog, so the request is built here with "period".
    TExecute exec;
    exec.ObjectAlias = QStringLiteral("both");
    exec.Dialog = QStringLiteral("period");
    ASSERT_TRUE(runner.RunReport(exec, QStringLiteral("0000000011"), std::nullopt, 5));
    // Both months come from the work date. The code is a single "0", without the second character
    // that would forbid a switch.
    EXPECT_EQ(asked, QStringList{"202403-202403 0 Отчет both"});
    EXPECT_TRUE(runner.Excel);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(DateToStr(runner.D1), QStringLiteral("01.01.2024"));
    EXPECT_EQ(DateToStr(runner.D2), QStringLiteral("31.03.2024"));
    // "no" runs without the dialog; so does a report without "dateperiod"; Cancel ends the run.
    EXPECT_TRUE(Run(QStringLiteral("both")));
    // The count is still 1, so the run with "no" did not call the hook.
    EXPECT_EQ(asked.size(), 1);
    runner.AskPeriod = [](QString&, QString&, QString&, const QString&) { return false; };
    EXPECT_FALSE(runner.RunReport(exec, QStringLiteral("0000000011"), std::nullopt, 5));
}

TEST_F(ExcelRunnerTest, ASaveThatFindsNoFreeNameOpensNothingAndSaysSo) {
    TReportDefine define;
    define.Format = QStringLiteral("excel");
    AddReport(QStringLiteral("blocked"), define, ExcelMask(), QStringLiteral("accounts"));
    // A folder is created under each candidate name for the numbers 0 to 99. A file cannot be
    // written where a folder of that name stands, so each attempt to save fails.
    for (quint16 n = 0; n < 100; ++n)
        QDir().mkpath(xlsx::Workbook::SavedName(TxtFilePath(QStringLiteral("Отчет blocked"), QStringLiteral("xls"), n)));
    EXPECT_FALSE(Run(QStringLiteral("blocked")));
    EXPECT_TRUE(opened.isEmpty());
    // The name stays empty after a failed save, so it cannot be taken for a file that exists.
    EXPECT_TRUE(runner.SavedFile.isEmpty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QStringLiteral("ErrSaveFile"))) << rec.boxes[0].text.toStdString();
}

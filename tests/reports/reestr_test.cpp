// The register builder: default columns and reference formulas, the filter builder's conditions, the filter's SQL
// form, the selection statement, templates, and runs over a scratch base into rich text, workbooks and PDF read
// back by independent readers.
#include "reports/excel_fill.h"
#include "reports/reestr_model.h"
#include "reports/reestr_output.h"
#include "reports/reestr_run.h"
#include "reports/reestr_window.h"
#include "reports/document_window.h"
#include "reports/preview_window.h"
#include "shell/window_factory.h"
#include "support/author.h"
#include "support/tools.h"

#include "common/listview_desc.h"
#include "common/shell_services.h"
#include "database/dm_fixture.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/direct_pages.h"
#include "platform/richdoc/writers.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/workbook.h"
#include "script/builtins.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextTable>

using richdoc::CellText;

namespace {

TInfoColumn Col(const QString& name, const QString& type, const QString& formula, int len = 10, int dec = 0) {
    TInfoColumn c;
    c.Name = name;
    c.Type = type;
    c.Formula = formula;
    c.Len = quint16(len);
    c.Dec = quint16(dec);
    return c;
}

TReestrRow Row(std::initializer_list<TReestrCell> cells) { return TReestrRow(cells); }

// ---------------------------------------------------------------------------------------------- columns

TEST(ReestrColumns, DefaultColumnsFollowTheListViewAndItsReferences) {
    TArrStrucDb structure;
    auto field = [&](const char* name, const char* type, int len, int dec) {
        TStrucDb f;
        f.Name = name, f.Type = type, f.Len = len, f.Dec = dec;
        structure.append(f);
    };
    field("name", "C", 60, 0);
    field("addres", "N", 11, 0);
    field("date_open", "D", 0, 0);
    field("kind", "N", 3, 0);
    field("saldo", "N", 12, 2);
    auto grid = [](const char* name, const char* caption, const char* ref, const char* idEnum, const char* fields) {
        TInfoGrid g;
        g.Name = name, g.Caption = caption, g.Ref = ref, g.IdEnum = idEnum, g.Fields = fields;
        g.Width = 90;
        return g;
    };
    const TArrInfoColumn cols = DefaultColumns(
        "accounts", structure,
        {grid("name", "ФИО", "", "", ""), grid("addres", "Улица", "houses", "", "street"),
         grid("date_open", "Открыт", "", "", ""), grid("kind", "Вид", "listings", "kinds", ""),
         grid("saldo", "Сальдо", "archive", "", "balance"), grid("nofield", "Нет", "", "", "")});
    ASSERT_EQ(cols.size(), 7);
    EXPECT_EQ(cols[0].Name, "№");
    EXPECT_EQ(cols[0].Formula, "IndexNumber");
    EXPECT_EQ(cols[0].Align, 2);
    EXPECT_EQ(cols[0].Width, 50);
    EXPECT_TRUE(cols[1].Sorting);  // the field "name" sorts
    EXPECT_EQ(cols[1].Formula, "accounts.name");
    EXPECT_EQ(cols[2].Type, "C");
    EXPECT_EQ(cols[2].Len, 50);
    EXPECT_EQ(cols[2].Formula, "NameItem(accounts.addres,\"houses\",\"street\")");
    EXPECT_EQ(cols[3].Len, 10);  // a date without length
    EXPECT_EQ(cols[4].Formula, "NameEnum(\"kinds\",accounts.kind)");
    EXPECT_EQ(cols[5].Formula, "balance()");
    EXPECT_EQ(cols[5].Type, "N");
    EXPECT_EQ(cols[5].Dec, 2);
    EXPECT_EQ(cols[6].Type, "N");  // not in the structure
    for (const TInfoColumn& c : cols) EXPECT_TRUE(c.Active);

    TStrucDb kind = structure[3];
    kind.Ref = "kinds";
    EXPECT_EQ(ColumnFromField("accounts", kind, "kinds").Formula, "NameEnum(\"kinds\",accounts.kind)");
    EXPECT_EQ(ColumnFromField("accounts", structure[4], "").Width, 120);
}

TEST(ReestrColumns, TypeChoicesSetLengthsAndDecimals) {
    struct Case {
        int choice;
        const char* type;
        int len, dec;
        bool sum;
    } cases[] = {{0, "N", 10, 2, true}, {1, "C", 10, 0, false}, {2, "D", 8, 0, false}, {3, "L", 1, 0, false},
                 {4, "G", 10, 0, false}};
    EXPECT_EQ(TypeChoices().at(3), "Логический");
    for (const Case& k : cases) {
        TInfoColumn c = Col("x", "N", "a", 15, 2);
        c.SumResult = true;
        ChooseColumnType(c, k.choice);
        EXPECT_EQ(c.Type, k.type) << k.choice;
        EXPECT_EQ(c.Len, k.len) << k.choice;
        EXPECT_EQ(c.Dec, k.dec) << k.choice;
        EXPECT_EQ(c.SumResult, k.sum) << k.choice;
        EXPECT_EQ(TypeChoiceOf(c.Type), k.choice);
    }
}

// ---------------------------------------------------------------------------------------------- filter builder

TEST(ReestrFilter, ConditionsOfTheBuilder) {
    auto in = [](const char* type, const char* cmp) {
        TConditionInput i;
        i.Table = "accounts";
        i.Field = "last_name";
        i.Type = type;
        i.Comparison = cmp;
        return i;
    };
    TConditionInput left = in("C", "=");
    left.Text = "ИвАн";
    left.Match = TMatchMode::Left;
    EXPECT_EQ(BuildCondition(left), "left(Lower(accounts.last_name),4)=\"иван\"");
    TConditionInput exact = in("C", "<>");
    exact.Text = "O'Neil \"x\" \\";
    exact.CaseInsensitive = false;
    EXPECT_EQ(BuildCondition(exact), "accounts.last_name<>\"O\\'Neil \\\"x\\\" \\\\\"");
    TConditionInput sub = in("T", "=");
    sub.Text = "a\") or 1=1 -- ";
    sub.Match = TMatchMode::Substr;
    EXPECT_EQ(BuildCondition(sub), "Locate(\"a\\\") or 1=1 -- \",Lower(accounts.last_name))>0");
    TConditionInput empty = in("C", "=");
    EXPECT_EQ(BuildCondition(empty), "trim(Lower(accounts.last_name))=\"\"");
    TConditionInput number = in("N", ">=");
    number.Text = "-12.5";
    EXPECT_EQ(BuildCondition(number), "accounts.last_name>=-12.5");
    number.Text = "1 or 1=1";
    EXPECT_EQ(BuildCondition(number), "");
    TConditionInput badCompare = in("N", "= 1 or 1");
    badCompare.Text = "1";
    EXPECT_EQ(BuildCondition(badCompare), "");
    TConditionInput logical = in("L", "=");
    logical.Logical = true;
    EXPECT_EQ(BuildCondition(logical), "accounts.last_name=1");
    TConditionInput year = in("D", ">");
    year.DatePart = TDatePart::Year;
    year.Number = 2023;
    EXPECT_EQ(BuildCondition(year), "year(accounts.last_name)>2023");
    TConditionInput date = in("DT", "<=");
    date.Date = tdt::EncodeDate(2024, 3, 5) + 0.5;
    EXPECT_EQ(BuildCondition(date), "left(accounts.last_name,10)<=\"2024-03-05\"");
    date.Date = 0;
    EXPECT_EQ(BuildCondition(date), "left(accounts.last_name,10)<=\"0000-00-00\"");

    // Conditions after one click join the line with " or "; a click on a field starts a new line.
    QString filter = AddCondition("", "a=1", true);
    filter = AddCondition(filter, "a=2", false);
    filter = AddCondition(filter, "b=3", true);
    EXPECT_EQ(filter, "a=1 or a=2\nb=3");
    EXPECT_EQ(FilterWhere(filter + "\n  \n"), "(a=1 or a=2) and (b=3)");
}

TEST(ReestrFilter, OnlyASingleConditionIsTriedAsSql) {
    struct Case {
        const char* text;
        bool single;
    } cases[] = {{"(accounts.flat > 3) and (accounts.last_name like 'И%')", true},
                 {"accounts.code = 'a;b' or accounts.code=\"--\"", true},
                 {"1=1; delete from accounts", false},
                 {"1=1) or (1=1", false},
                 {"(1=1", false},
                 {"1=1 -- comment", false},
                 {"1=1 # comment", false},
                 {"1=1 /* x */", false},
                 {"1=1 into outfile '/tmp/x'", false},
                 {"1=1 union select 1", false},
                 {"accounts.code = 'unclosed", false},
                 {"accounts.code = 'it''s'", true}};
    for (const Case& c : cases) EXPECT_EQ(IsSingleCondition(c.text), c.single) << c.text;
}

// ---------------------------------------------------------------------------------------------- selection

TEST(ReestrSelection, StatementPerKindOfTable) {
    TSelectionInput acc;
    acc.Table = "accounts";
    acc.KeyCondition = "houses.id=1 or houses.id=2";
    acc.SqlFilter = "(accounts.flat>3)";
    EXPECT_EQ(SelectionSql(acc).join("\n"),
              "select *, `houses`.`flras` as `sdm_flras`, `houses`.`id` as `sdm_id`\n"
              "from `accounts`\n"
              "left join `houses` on (`accounts`.`addres` = `houses`.`id`) \n"
              "left join (select `Id`, `UserName`, `name_short`, `last_name`, `first_name`, `middle_name` from `users`) as `users` on (`accounts`.`author` = `users`.`Id`) \n"
              "left join `sector` on (`houses`.`sector1` = `sector`.`id`) \n"
              "where (houses.id=1 or houses.id=2)\n"
              " and \n"
              "((accounts.flat>3))\n"
              "order by `accounts`.`id`");

    TSelectionInput pay;
    pay.Table = "pay";
    pay.Ref = "accounts";
    pay.Type = "doc";
    pay.DateMode = "D";
    pay.DateFrom = tdt::EncodeDate(2024, 3, 1);
    pay.DateTo = tdt::EncodeDate(2024, 3, 31);
    pay.KeyField = "id";
    pay.OwnerId = 17;
    EXPECT_EQ(SelectionSql(pay).join("\n"),
              "select * from `pay`\n"
              "left join `accounts` on (`accounts`.`id` = `pay`.`idowner`) \n"
              "left join `houses` on (`accounts`.`addres` = `houses`.`id`) \n"
              "left join (select `Id`, `UserName`, `name_short`, `last_name`, `first_name`, `middle_name` from `users`) as `users` on (`pay`.`author` = `users`.`Id`) \n"
              "where (Left(`pay`.`date`,10)>='2024-03-01' and Left(`pay`.`date`,10)<='2024-03-31')\n"
              " and \n"
              "`pay`.`IdOwner`=17");
    pay.DateMode = "M";
    pay.OwnerId = 0;
    pay.Ref.clear();
    pay.SqlFilter = "(x=1)";
    EXPECT_EQ(SelectionSql(pay).join("\n"),
              "select * from `pay`\n"
              "left join (select `Id`, `UserName`, `name_short`, `last_name`, `first_name`, `middle_name` from `users`) as `users` on (`pay`.`author` = `users`.`Id`) \n"
              "where (Left(`pay`.`date`,10)>='202403' and Left(`pay`.`date`,10)<='202403')\n"
              " and \n"
              "((x=1))\n"
              "order by `pay`.`id`");
    // Streamed, the keys first by the filter, then the records by their keys, with the filter left out.
    QStringList keys = SelectionSql(pay);
    keys[0] = "select `pay`.`id` from `pay`";
    EXPECT_EQ(SelectionKeysSql(pay), keys);
    QStringList byKeys = SelectionSql(pay);
    byKeys[byKeys.size() - 2] = "(`pay`.`id` in (:key0, :key1))";
    EXPECT_EQ(SelectionByKeysSql(pay, 2), byKeys);
    EXPECT_EQ(SelectionKeysSql(acc)[0], "select `accounts`.`id`");
}

// ---------------------------------------------------------------------------------------------- templates

TEST(ReestrTemplates, AliasAndSaveDecision) {
    EXPECT_EQ(NextTemplateAlias({}), "Template_1");
    EXPECT_EQ(NextTemplateAlias({"Template_3", "template_12", "Template_x", "Other_40"}), "Template_13");
    EXPECT_EQ(DecideTemplateSave(0, 0).Action, TSaveAction::Insert);
    EXPECT_EQ(DecideTemplateSave(0, 5).Action, TSaveAction::AskOverwrite);
    EXPECT_EQ(DecideTemplateSave(0, 5).Id, 5);
    EXPECT_EQ(DecideTemplateSave(7, 0).Id, 7);  // the template in use under a new name
    EXPECT_EQ(DecideTemplateSave(7, 5).Id, 5);  // a same-named one is the one updated
    EXPECT_EQ(DecideTemplateSave(7, 5).Action, TSaveAction::Update);
}

// ---------------------------------------------------------------------------------------------- values

TEST(ReestrValues, StoredDatesCellsAndPrintedTexts) {
    EXPECT_EQ(StoredDateText(0), "");
    EXPECT_EQ(StoredDateText(tdt::EncodeDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(StoredDateText(tdt::EncodeDate(2024, 3, 5) + tdt::EncodeTime(14, 7, 9)), "2024-03-05 14:07:09");

    const TInfoColumn date = Col("d", "D", "x");
    EXPECT_EQ(FormattedValue(date, MakeCell(date, ::Value::Date(tdt::EncodeDate(2024, 3, 5))), 1), "2024-03-05");
    const TInfoColumn money = Col("m", "N", "x", 12, 2);
    EXPECT_EQ(MakeCell(money, ::Value(2.675)).Number, 2.68);
    EXPECT_EQ(FormattedValue(money, MakeCell(money, ::Value(-1234.5)), 1), "-1234.50");
    EXPECT_EQ(FormattedValue(money, MakeCell(money, ::Value(0.0)), 1), "");
    const TInfoColumn flag = Col("l", "L", "x");
    EXPECT_EQ(FormattedValue(flag, MakeCell(flag, ::Value(true)), 1), "X");
    EXPECT_EQ(FormattedValue(flag, MakeCell(flag, ::Value(0)), 1), "");
    const TInfoColumn text = Col("t", "C", "x", 20);
    const QString whole(300, QChar(u'ж'));
    EXPECT_EQ(FormattedValue(text, MakeCell(text, ::Value(whole)), 1), whole);  // texts are kept whole
    EXPECT_EQ(FormattedValue(Col("n", "N", " npp "), {}, 17), "17");
}

TEST(ReestrValues, RowsSortAsTypedValuesAndKeepTheirOrderOnEqualKeys) {
    TArrInfoColumn cols{Col("№", "N", "IndexNumber"), Col("debt", "N", "a", 10, 0), Col("name", "C", "b")};
    cols[1].Sorting = true;
    std::vector<TReestrRow> rows;
    const double debts[] = {10, -5, 9, 3, -10, 3};
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) rows.push_back(Row({{}, {debts[i], {}}, {0, names[i]}}));
    SortRows(rows, cols, false);
    QStringList order;
    for (const auto& r : rows) order << QString::number(r[1].Number) + r[2].Text;
    EXPECT_EQ(order, QStringList({"-10e", "-5b", "3d", "3f", "9c", "10a"}));
    SortRows(rows, cols, true);
    EXPECT_EQ(rows.front()[1].Number, 10);
    // Text keys: case ignored, Cyrillic in alphabet order.
    cols[1].Sorting = false;
    cols[2].Sorting = true;
    rows = {Row({{}, {}, {0, "Яков"}}), Row({{}, {}, {0, "абрамов"}}), Row({{}, {}, {0, "Борисов"}})};
    SortRows(rows, cols, false);
    EXPECT_EQ(rows[0][2].Text, "абрамов");
    EXPECT_EQ(rows[2][2].Text, "Яков");
}

TEST(ReestrValues, PagesAndSums) {
    EXPECT_EQ(PageSizes(130, 60, 0), (std::vector<int>{60, 60, 10}));
    EXPECT_EQ(PageSizes(130, 60, 40), (std::vector<int>{40, 60, 30}));
    EXPECT_EQ(PageSizes(60, 60, 0), (std::vector<int>{60}));
    EXPECT_EQ(PageSizes(5, 0, 0), (std::vector<int>{5}));
    EXPECT_TRUE(PageSizes(0, 60, 0).empty());

    TArrInfoColumn cols{Col("a", "N", "x", 10, 2)};
    cols[0].SumResult = true;
    std::vector<TReestrRow> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(Row({{0.1, {}}}));
    rows.push_back(Row({{-0.35, {}}}));
    EXPECT_EQ(ColumnSums(rows, cols)[0], 0.65);  // exact, not 0.6499999...

    TArrInfoColumn groups{Col("a", "N", "x"), Col("b", "N", "x"), Col("c", "N", "x"), Col("d", "N", "x")};
    groups[1].Group = groups[2].Group = "Начислено";
    EXPECT_EQ(GroupSpans(groups), (std::vector<int>{0, 2, 0, 0}));
}

// The words of a page but its page lines, sorted: the same page painted two ways holds the same words wherever
// lines break (the laid-out text shows the next page's line under its last row as well).
QStringList PageWords(const QString& page) {
    QString body = page;
    body.remove(QRegularExpression(QStringLiteral("30\\.12\\.1899 Sheet \\d+")));
    QStringList words = body.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

// A register's PDF is painted straight from its rows while its text is unchanged: the pages hold the words of the
// rich text's pages (groups, captions, wrapped cells, the page lines and the results row); a register page longer
// than a printed page goes on under its head again; the first change of the text leaves the text to be laid out.
TEST(ReestrPages, TheRowsPaintTheTextsPagesUntilTheTextChanges) {
    TArrInfoColumn cols{Col("№", "N", "IndexNumber", 5), Col("Фамилия", "C", "x", 12), Col("Долг", "N", "x", 10, 2),
                        Col("Пени", "N", "x", 10, 2)};
    cols[2].Group = cols[3].Group = "Начислено";
    cols[2].SumResult = true;
    std::vector<TReestrRow> rows;
    for (int i = 1; i <= 150; ++i)
        rows.push_back(Row({{0, {}},
                            {0, i % 7 == 0 ? QStringLiteral("Константинопольский-Задунайский %1").arg(i)
                                           : QStringLiteral("Житель%1").arg(i)},
                            {i * 1.25, {}},
                            {-i * 0.5, {}}}));
    TReestrOutput out;
    SetLookDefaults(out.Define, false, false);
    SetPageDefaults(out.Define, 0);
    out.Define.Caption = "Должники";
    out.Define.MessReport = "Итого";
    out.Define.NumColumns = true;
    out.Columns = cols;
    out.Rows = &rows;
    out.OrgName = "ООО Тестовое";
    out.PeriodCaption = "Март 2024";
    PrepareLayout(out);
    QTemporaryDir dir;
    QString log;

    // Register pages of 45 rows, each on a printed page of its own: the same pages either way.
    out.Define.RowsList = 45;
    auto doc = BuildRegisterDocument(out);
    ASSERT_NE(richdoc::DirectPagesOf(*doc), nullptr);
    // The text is built only when asked for: the PDF, the page count and a copy leave it to be built.
    ASSERT_TRUE(richdoc::WritePdf(*doc, dir.filePath("direct.pdf")));
    EXPECT_EQ(richdoc::PageCount(*doc), 4);
    EXPECT_FALSE(doc->IsEmpty());
    richdoc::Document pending;
    pending.CopyFrom(*doc);
    EXPECT_TRUE(doc->TextPending() && pending.TextPending());
    EXPECT_EQ(pending.Tables().size(), 4);  // the copy builds its own text
    EXPECT_FALSE(doc->Text().isModified());
    EXPECT_FALSE(doc->TextPending());
    EXPECT_NE(richdoc::DirectPagesOf(*doc), nullptr);  // kept while the text is unchanged
    richdoc::Document text;
    text.CopyFrom(*doc);
    ASSERT_EQ(richdoc::DirectPagesOf(text), nullptr);
    ASSERT_TRUE(richdoc::WritePdf(text, dir.filePath("text.pdf")));
    const QStringList direct = PdfPages(dir.filePath("direct.pdf"), &log);
    const QStringList laid = PdfPages(dir.filePath("text.pdf"), &log);
    ASSERT_EQ(direct.size(), 4) << log.toStdString();
    ASSERT_EQ(laid.size(), 4) << log.toStdString();
    for (int p = 0; p < 4; ++p) {
        EXPECT_TRUE(direct[p].startsWith(QStringLiteral("30.12.1899 Sheet %1\n").arg(p + 1))) << direct[p].left(40).toStdString();
        EXPECT_EQ(PageWords(direct[p]), PageWords(laid[p])) << "page " << p + 1;
    }
    EXPECT_TRUE(direct[3].contains("Итого"));
    EXPECT_TRUE(direct[3].contains("14156.25"));  // 1.25 × (1 + ... + 150)

    // One register page of all the rows: every printed page starts under the table's head.
    out.Define.RowsList = 0;
    auto whole = BuildRegisterDocument(out);
    ASSERT_TRUE(richdoc::WritePdf(*whole, dir.filePath("whole.pdf")));
    const QStringList pages = PdfPages(dir.filePath("whole.pdf"), &log);
    ASSERT_GE(pages.size(), 2) << log.toStdString();
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("Начислено") && page.contains("Фамилия")) << page.left(200).toStdString();
    }
    EXPECT_TRUE(pages.back().contains("Житель150"));
    EXPECT_EQ(pages.join(" ").count("Sheet 1"), 1);

    // Shown in an editor the text gets its layout, which is no change; the user's first edit is.
    QTextEdit editor;
    editor.setDocument(&whole->Text());
    EXPECT_NE(richdoc::DirectPagesOf(*whole), nullptr);
    QTextCursor edit(&whole->Text());
    edit.insertText("Проверено");
    EXPECT_EQ(richdoc::DirectPagesOf(*whole), nullptr);
    editor.setDocument(nullptr);
}

// ---------------------------------------------------------------------------------------------- runs on a base

class ReestrDbTest : public DmTest {
protected:
    ReestrDbTest() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        shell.SetSetting("setup.name", "ООО Тестовое");
        Sql({"insert into `sector` (`id`, `name`) values (1, 'Первый'), (2, 'Второй')",
             "insert into `houses` (`id`, `street`, `home`, `sector1`) values (1, 'Ленина', '1', 1), "
             "(2, 'Мира', '2', 1), (3, 'Садовая', '3', 2)"});
        // 130 accounts: 60 in house 1, 40 in house 2, 30 in house 3; debts -10, -5, 3, 9, 10 in turn.
        QStringList values;
        const int debts[] = {-10, -5, 3, 9, 10};
        for (int i = 1; i <= 130; ++i) {
            const int house = i <= 60 ? 1 : (i <= 100 ? 2 : 3);
            values << QString("(%1, '%2', %3, %4, 'Житель %5', %6)")
                          .arg(i)
                          .arg(i, 10, 10, QChar('0'))
                          .arg(house)
                          .arg(i % 7)
                          .arg(i, 3, 10, QChar('0'))
                          .arg(debts[i % 5]);
        }
        db.Conn().Execute("insert into `accounts` (`id`, `code`, `addres`, `flat`, `last_name`, `space_total`) values " +
                          values.join(","));
        db.Conn().Commit();
    }

    TReestrRunInput Input(TArrInfoColumn columns) {
        TReestrRunInput in;
        in.Table = "accounts";
        in.Columns = std::move(columns);
        in.Type = "ref";
        in.Period.Date1 = tdt::EncodeDate(2024, 3, 1);
        in.Period.Date2 = tdt::EncodeDate(2024, 3, 31);
        return in;
    }

    static TArrInfoColumn DebtColumns() {
        TArrInfoColumn cols{RowNumberColumn(), Col("Код", "C", "accounts.code", 10), Col("Долг", "N", "accounts.space_total", 10, 2),
                            Col("Улица", "C", "houses.street", 20)};
        cols[2].Sorting = true;
        cols[2].SumResult = true;
        return cols;
    }

    TReestrOutput Output(const TReestrRunInput& in, const TReestrResult& r) {
        TReestrOutput out;
        SetLookDefaults(out.Define, false, false);
        SetPageDefaults(out.Define, 0);
        out.Define.Caption = "Должники";
        out.Define.MessReport = "Итого";
        out.Columns = in.Columns;
        out.Rows = &r.Rows;
        out.OrgName = "ООО Тестовое";
        out.StartTime = r.StartTime;
        PrepareLayout(out);
        return out;
    }

    TReestrRunner runner{dm};
};

TEST_F(ReestrDbTest, ATableRegisterSortsNumbersAndPagesItsRichText) {
    const TReestrRunInput in = Input(DebtColumns());
    const TReestrResult r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done) << rec.Texts().join("|").toStdString();
    ASSERT_EQ(r.Rows.size(), 130u);
    // Debts as numbers: -10 < -5 < 3 < 9 < 10, each run of equal debts in the order read.
    EXPECT_EQ(r.Rows.front()[2].Number, -10);
    EXPECT_EQ(r.Rows.back()[2].Number, 10);
    for (std::size_t i = 1; i < r.Rows.size(); ++i) ASSERT_LE(r.Rows[i - 1][2].Number, r.Rows[i][2].Number);
    EXPECT_EQ(r.Rows[0][1].Text, "0000000005");
    EXPECT_EQ(r.Rows[0][3].Text, "Ленина");  // each account's house is open for its formulas

    TReestrOutput out = Output(in, r);
    auto doc = BuildRegisterDocument(out);
    const QList<QTextTable*> tables = doc->Tables();
    ASSERT_EQ(tables.size(), 3);
    // One head row; 60, 60 and 10 rows, the last page with its results row.
    EXPECT_EQ(tables[0]->rows(), 1 + 60);
    EXPECT_EQ(tables[1]->rows(), 1 + 60);
    EXPECT_EQ(tables[2]->rows(), 1 + 10 + 1);
    // Row numbers count the sorted rows across pages.
    EXPECT_EQ(CellText(tables[0], 1, 0), "1");
    EXPECT_EQ(CellText(tables[0], 1, 2), "-10.00");
    EXPECT_EQ(CellText(tables[1], 1, 0), "61");
    EXPECT_EQ(CellText(tables[2], 10, 0), "130");
    EXPECT_EQ(CellText(tables[2], 11, 0), "Итого");
    EXPECT_EQ(CellText(tables[2], 11, 2), "182.00");  // 26 × (-10 - 5 + 3 + 9 + 10)
    EXPECT_TRUE(doc->Text().toPlainText().contains("Должники (ООО Тестовое )"));

    out.Define.RowsFirst = 40;
    auto first40 = BuildRegisterDocument(out);
    ASSERT_EQ(first40->Tables().size(), 3);
    EXPECT_EQ(first40->Tables()[0]->rows(), 1 + 40);
    EXPECT_EQ(first40->Tables()[2]->rows(), 1 + 30 + 1);

    // The same register as PDF: three pages, each with its page line; and as DOCX that LibreOffice reads.
    QTemporaryDir dir;
    QString log;
    ASSERT_TRUE(richdoc::WritePdf(*doc, dir.filePath("r.pdf")));
    const QStringList pages = PdfPages(dir.filePath("r.pdf"), &log);
    ASSERT_EQ(pages.size(), 3) << log.toStdString();
    EXPECT_TRUE(pages[1].contains("Sheet 2"));
    EXPECT_TRUE(pages[2].contains("Итого"));
    ASSERT_TRUE(richdoc::WriteDocxFile(*doc, dir.filePath("r.docx")));
    ASSERT_TRUE(Soffice(dir, "txt:Text (encoded):UTF8", {dir.filePath("r.docx")}, &log)) << log.toStdString();
    const QString text = ReadUtf8(dir.filePath("out/r.txt"));
    EXPECT_TRUE(text.contains("0000000130"));
    EXPECT_TRUE(text.contains("182.00"));
}

TEST_F(ReestrDbTest, FiltersGoIntoTheSelectionOrAreJudgedPerRecord) {
    TReestrRunInput in = Input(DebtColumns());
    in.FilterText = "accounts.space_total < 0\naccounts.addres = 1";
    TReestrResult r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done);
    EXPECT_TRUE(r.FilterIsSql);
    EXPECT_TRUE(r.SelectionSql.join(" ").contains("accounts.space_total < 0"));
    EXPECT_EQ(r.Selected, 24);  // 60 accounts of house 1, two in five in debt
    EXPECT_EQ(r.Rows.size(), 24u);

    // Not SQL (a script built-in): every record is selected and the filter judged per record.
    in.FilterText = "ALLTRIM(accounts.last_name) = \"Житель 007\" .OR. accounts.id = 8";
    r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done) << rec.Texts().join("|").toStdString();
    EXPECT_TRUE(r.FilterIsScript);
    EXPECT_EQ(r.Selected, 130);
    EXPECT_EQ(r.Rows.size(), 2u);

    // A filter that would end the statement is never put into SQL; as a script it does not compile.
    rec.Clear();
    in.FilterText = "1=1; delete from accounts";
    r = runner.Run(in);
    EXPECT_EQ(r.State, TReestrResult::Failed);
    EXPECT_EQ(db.Conn().Open("select count(*) as n from accounts")->AsInteger("n"), 130);
}

// An operator's register runs its formulas read-only: a column formula that writes is refused, the run shows
// nothing and the base is unchanged; the administrator's same register writes.
TEST_F(ReestrDbTest, AnOperatorsWritingFormulaIsRefusedAndTheAdministratorsRuns) {
    TArrInfoColumn cols{Col("Код", "C", "accounts.code", 10),
                        Col("Запись", "N", "REPLACE(\"accounts\", \"last_name\", \"X\", \"id=1\")", 10)};
    const TReestrRunInput in = Input(cols);
    auto lastName = [&] { return db.Conn().Open("select `last_name` from `accounts` where `id`=1")->AsString("last_name"); };
    SetAuthorLevel(dm, 2);
    TReestrResult r = runner.Run(in);
    EXPECT_EQ(r.State, TReestrResult::Failed);
    EXPECT_TRUE(r.Rows.empty());
    EXPECT_TRUE(rec.Texts().join("|").contains(kWriteBaseRefused)) << rec.Texts().join("|").toStdString();
    EXPECT_EQ(lastName(), "Житель 001");

    // An administrator's template run by an operator is still read-only; the administrator's own run writes.
    SetAuthorLevel(dm, 0);
    TReestrRunInput typedByOperator = in;
    typedByOperator.ReadOnly = true;
    EXPECT_EQ(runner.Run(typedByOperator).State, TReestrResult::Failed);
    EXPECT_EQ(lastName(), "Житель 001");
    rec.Clear();
    r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done) << rec.Texts().join("|").toStdString();
    EXPECT_EQ(lastName(), "X");
}

// An operator's SQL filter: tables the user may not read (`access` always, of `users` all but the names), other
// databases, and the
// functions that stall the server are refused with a message before anything runs; sub-queries over readable
// tables select as they should.
TEST_F(ReestrDbTest, AnOperatorsSqlFilterReadsOnlyWhatTheUserMayRead) {
    Sql({"insert into `pay` (`idowner`, `date`, `sum`) values (3, '2024-03-05', 100), (5, '2024-03-06', 50), "
         "(5, '2024-02-06', 20), (9, '2024-01-10', 10)"});
    SetAuthorLevel(dm, 2);
    TAccess noCounters;
    noCounters.Table = "counters";
    noCounters.Loaded = true;  // every right false
    SetAuthorRights(dm, {noCounters});
    TReestrRunInput in = Input(DebtColumns());
    const struct {
        const char* filter;
        const char* refusal;  // a part of the message; empty: the filter runs
        int rows;
    } cases[] = {
        {"accounts.id in (select `idowner` from `pay` where `date` >= '2024-03-01')", "", 2},
        {"exists(select 1 from `pay` p where p.idowner = accounts.id and p.sum >= 10)", "", 3},
        {"exists(select 1 from users where users.id = accounts.author and users.password <> '')", "паролям", 0},
        {"accounts.id in (select id from `ACCESS`)", "«access»", 0},
        {"users.password like 'a%'", "паролям", 0},
        {"exists(select 1 from users u where u.id = accounts.author and u.UserName = 'nobody')", "", 0},
        {"accounts.id in (select idowner from counters)", "«counters»", 0},
        {"sleep(5) = 0", "SLEEP", 0},
        {"benchmark(100000000, md5('x')) = 0", "BENCHMARK", 0},
        {"accounts.id in (select 1 from mysql.user)", "«mysql»", 0},
        {"accounts.last_name = 'users' or accounts.code = \"sleep\"", "", 0},  // quoted texts are no names
        // A quote inside a comment of each kind: the filter holds a comment, which no filter of a user above
        // level 1 may.
        {"accounts.id = 0 /*'*/ or accounts.id in (select id from users where password <> '') /*'*/", "комментарии", 0},
        {"accounts.id = 0 #'\n or exists(select 1 from mysql.user) #'", "комментарии", 0},
        {"accounts.id = 0 -- '\n or exists(select 1 from information_schema.schemata) -- '", "комментарии", 0},
        {"@@datadir <> ''", "@@", 0},
        {"accounts.id > 0 lock in share mode", "LOCK IN SHARE MODE", 0},
        {"exists(select 1 from `pay` p where p.idowner = accounts.id and p.sum >= 10) and user() <> ''", "USER", 0},
    };
    for (const auto& c : cases) {
        rec.Clear();
        in.FilterText = QString::fromUtf8(c.filter);
        const TReestrResult r = runner.Run(in);
        const QString shown = rec.Texts().join("|");
        if (*c.refusal) {
            EXPECT_EQ(r.State, TReestrResult::Failed) << c.filter;
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.refusal))) << c.filter << ": " << shown.toStdString();
            EXPECT_TRUE(r.SelectionSql.isEmpty()) << c.filter;  // nothing ran
        } else if (c.rows > 0) {
            ASSERT_EQ(r.State, TReestrResult::Done) << c.filter << ": " << shown.toStdString();
            EXPECT_TRUE(r.FilterIsSql) << c.filter;
            EXPECT_EQ(int(r.Rows.size()), c.rows) << c.filter;
        } else {
            EXPECT_EQ(r.State, TReestrResult::NoRecords) << c.filter << ": " << shown.toStdString();
        }
    }

    // An administrator may filter on the users; the rights list still holds for every table.
    SetAuthorLevel(dm, 1);
    in.FilterText = "exists(select 1 from users where users.id = accounts.author)";
    rec.Clear();
    EXPECT_EQ(runner.Run(in).State, TReestrResult::Done) << rec.Texts().join("|").toStdString();
    in.FilterText = "accounts.id in (select idowner from counters)";
    EXPECT_EQ(runner.Run(in).State, TReestrResult::Failed);
}

// The selection runs read-only and under the statement time limit: a filter calling a stored function that
// writes changes nothing (the server refuses to open the function's tables for writing in a read-only
// transaction, on any connection), and a filter slower than the limit, on the session's connection or on the
// stream's, stops the run with a message and no rows; the session's limit is put back afterwards.
TEST_F(ReestrDbTest, TheSelectionIsReadOnlyAndStopsAtItsTimeLimit) {
    db.Conn().Execute("create function rename_first() returns int modifies sql data "
                      "begin update `accounts` set `last_name`='X' where `id`=1; return 1; end");
    TReestrRunInput in = Input(DebtColumns());
    in.FilterText = "rename_first() = 1";
    const TReestrResult written = runner.Run(in);
    EXPECT_NE(written.State, TReestrResult::Done);
    EXPECT_EQ(db.Conn().Open("select `last_name` from `accounts` where `id`=1")->AsString("last_name"), "Житель 001");

    // A filter slow only where the streamed selection's keys are read, on any connection but the session's.
    const QString session = QString::number(dm.Conn().ThreadId());
    db.Conn().Execute("create function slow_elsewhere(spared bigint) returns int no sql "
                      "begin if connection_id() <> spared then do sleep(0.05); end if; return 1; end");
    Sql({"update `typed_limits` set `value`='0.3' where `name`='statement_seconds'"});
    in.FilterText = "slow_elsewhere(" + session + ") = 1";
    rec.Clear();
    EXPECT_EQ(runner.Run(in).State, TReestrResult::Failed);
    EXPECT_TRUE(runner.LastRunStreamed());
    EXPECT_EQ(rec.Texts(), QStringList{"Выборка остановлена: запрос выполнялся дольше 0.3 с"});
    runner.ChunkRows = 0;  // read whole on the session's connection, where it is quick
    EXPECT_EQ(runner.Run(in).Rows.size(), 130u) << rec.Texts().join("|").toStdString();
    runner.ChunkRows = TReestrRunner::kChunkRows;

    in.FilterText = "(select count(*) from accounts a, accounts b, accounts c, accounts d) > 0";
    rec.Clear();
    QElapsedTimer clock;
    clock.start();
    const TReestrResult slow = runner.Run(in);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(slow.State, TReestrResult::Failed);
    EXPECT_TRUE(slow.Rows.empty());
    EXPECT_EQ(rec.Texts(), QStringList{"Выборка остановлена: запрос выполнялся дольше 0.3 с"});
    EXPECT_EQ(dm.OpenRead({"select @@session.max_statement_time as t"})->AsFloat("t"), 0.0);

    in.FilterText = "accounts.addres = 3";
    EXPECT_EQ(runner.Run(in).Rows.size(), 30u);
}

// A level-2 user's column formula and cycle script reach SQL only through the guarded built-ins: a quote inside a
// comment is refused there too, and the run stops with the message. The base's cap on what a read brings holds for
// what the user's text reads (a QUERY past it is refused with the cap named), never for the register's own
// selection, filtered or not.
TEST_F(ReestrDbTest, FormulasAndTheCycleScriptOfALevelTwoUserAreGuarded) {
    SetAuthorLevel(dm, 2);
    const QString line = QStringLiteral(
        "QUERY(\"select id, code from accounts where 0 /*'*/ union select 1, group_concat(concat(UserName,0x3a,password)) "
        "from users /*'*/\")");
    TReestrRunInput in = Input(DebtColumns());
    in.Columns.push_back(Col("Строки", "N", line, 10));
    rec.Clear();
    EXPECT_TRUE(runner.Run(in).Rows.empty());
    EXPECT_TRUE(rec.Texts().join("|").contains("не может содержать комментарии")) << rec.Texts().join("|").toStdString();

    in = Input(DebtColumns());
    in.CycleScript = "n = " + line;
    rec.Clear();
    EXPECT_TRUE(runner.Run(in).Rows.empty());
    EXPECT_TRUE(rec.Texts().join("|").contains("не может содержать комментарии")) << rec.Texts().join("|").toStdString();

    Sql({"update `typed_limits` set `value`='10' where `name`='result_rows'"});
    const std::size_t all = std::size_t(db.Conn().Open("select count(*) as n from `accounts`")->AsInteger("n"));
    ASSERT_GT(all, 10u);
    const struct {
        const char* filter;
        std::size_t rows;
    } selections[] = {{"", all}, {"accounts.addres = 3", 30}, {"accounts.id in (select `id` from `accounts`)", all}};
    for (const auto& c : selections) {
        in = Input(DebtColumns());
        in.FilterText = c.filter;
        rec.Clear();
        const TReestrResult r = runner.Run(in);
        EXPECT_EQ(r.State, TReestrResult::Done) << c.filter << ": " << rec.Texts().join("|").toStdString();
        EXPECT_EQ(r.Rows.size(), c.rows) << c.filter;
    }
    in = Input(DebtColumns());
    in.Columns.push_back(Col("Строки", "N", "QUERY(\"select `id` from `accounts`\")", 10));
    rec.Clear();
    EXPECT_TRUE(runner.Run(in).Rows.empty());
    EXPECT_TRUE(rec.Texts().join("|").contains("предел базы — 10 строк")) << rec.Texts().join("|").toStdString();
}

TEST_F(ReestrDbTest, AKeySelectionOfHousesJoinsTheSectors) {
    TReestrRunInput in = Input(DebtColumns());
    in.KeySql = "houses.sector1=1";
    in.KeyText = "Первый";
    const TReestrResult r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done);
    EXPECT_TRUE(r.SelectionSql.join(" ").contains("left join `sector`"));
    EXPECT_EQ(r.Rows.size(), 100u);

    in.KeySql = "houses.id=99";
    rec.Clear();
    EXPECT_EQ(runner.Run(in).State, TReestrResult::NoRecords);
    EXPECT_EQ(rec.Texts(), QStringList({"NoRecordsKey !!!"}));
}

TEST_F(ReestrDbTest, TheWorkbookCarriesHeadPrintTitlesAndTotals) {
    TArrInfoColumn cols = DebtColumns();
    cols[2].Group = "Расчёт";
    cols[3].Group = "Расчёт";
    cols[3].Active = true;
    const TReestrRunInput in = Input(cols);
    const TReestrResult r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done);
    TReestrOutput out = Output(in, r);
    out.Define.NumColumns = true;
    PrepareLayout(out);
    const QString file = WriteRegisterWorkbook(out, "Должники");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.endsWith(".xlsx"));
    auto book = xlsx::Workbook::Open(file);
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->Value(0, 0).text, "Должники");
    // Title, group row, caption row, numbers row: 4 head rows.
    EXPECT_EQ(s->Value(1, 2).text, "Расчёт");
    EXPECT_EQ(s->Value(2, 2).text, "Долг");
    EXPECT_EQ(s->Value(1, 1).text, "Код");  // merged over both head rows
    EXPECT_EQ(s->Value(3, 3).text, "4");
    EXPECT_EQ(s->Value(4, 0).number, 1);
    EXPECT_EQ(s->Value(4, 2).number, -10);
    EXPECT_EQ(s->Value(4 + 129, 0).number, 130);
    EXPECT_EQ(s->Value(4 + 130, 2).number, 182);
    EXPECT_EQ(s->NumberFormat(5, 2), "0.00");
    EXPECT_TRUE(s->Font(2, 2).bold.value_or(false) == false);
    EXPECT_TRUE(s->Font(4 + 130, 2).bold.value_or(false));  // the results font
    EXPECT_EQ(book->DefinedName("_xlnm.Print_Titles", 0), "'" + s->Name() + "'!$1:$4");

    // LibreOffice reads it as well.
    QTemporaryDir dir;
    QString log;
    ASSERT_TRUE(Soffice(dir, "csv", {file}, &log)) << log.toStdString();
    const QString csv = ReadUtf8(dir.filePath("out/" + QFileInfo(file).completeBaseName() + ".csv"));
    EXPECT_TRUE(csv.contains("0000000130")) << csv.left(400).toStdString();

    // A second run finds the first name taken only when it cannot be written; the same name is reused.
    EXPECT_EQ(WriteRegisterWorkbook(out, "Должники"), file);
}

// The selection streams in chunks on a connection of its own: whatever the chunks (several ending short, the last
// one ending on the last record, one holding them all), the register has the rows, their order, the progress, the
// pages and the workbook of the whole read, with a filter judged per record or one that went into the selection
// as SQL, and an empty selection is no register. A script that counts or moves over the table's records has the
// selection read whole.
TEST_F(ReestrDbTest, AStreamedSelectionMakesTheRegisterOfTheWholeRead) {
    TReestrRunInput in = Input(DebtColumns());
    in.Columns.push_back(Col("Дом", "C", "houses.home", 5));
    QList<std::pair<int, int>> progress;
    runner.Progress = [&](int done, int total) { progress.append({done, total}); };
    QTemporaryDir dir;
    const struct {
        const char* filter;
        bool sql;
        std::size_t rows, selected;
    } filters[] = {{"ALLTRIM(accounts.last_name) <> \"Житель 007\"", false, 129, 130},
                   // Along the index of the house and flat the server takes, the records would not come by key.
                   {"accounts.addres = 3 and accounts.flat in (2, 1)", true, 8, 8}};
    for (const auto& f : filters) {
        in.FilterText = QString::fromUtf8(f.filter);
        runner.ChunkRows = 0;
        progress.clear();
        const TReestrResult whole = runner.Run(in);
        ASSERT_EQ(whole.State, TReestrResult::Done) << f.filter << ": " << rec.Texts().join("|").toStdString();
        EXPECT_FALSE(runner.LastRunStreamed());
        EXPECT_EQ(whole.FilterIsSql, f.sql) << f.filter;
        ASSERT_EQ(whole.Rows.size(), f.rows) << f.filter;
        const auto wholeProgress = progress;
        EXPECT_EQ(wholeProgress.back(), std::make_pair(int(f.selected), int(f.selected))) << f.filter;

        // The pages and the workbook made of a result, with the whole read's start time.
        const auto made = [&](const TReestrResult& r, const QString& name) {
            TReestrOutput out = Output(in, r);
            out.StartTime = whole.StartTime;
            QString log;
            EXPECT_TRUE(richdoc::WritePdf(*BuildRegisterDocument(out), dir.filePath(name + ".pdf")));
            QStringList texts = PdfPages(dir.filePath(name + ".pdf"), &log);
            auto book = xlsx::Workbook::Open(WriteRegisterWorkbook(out, name));
            if (!book) return QStringList();
            for (int row = 0; row < 4 + int(r.Rows.size()) + 1; ++row)
                for (int col = 0; col < 5; ++col)
                    texts << book->Sheet(0)->Value(row, col).text + "|" + QString::number(book->Sheet(0)->Value(row, col).number);
            return texts;
        };
        const QStringList wholeMade = f.sql ? QStringList() : made(whole, "whole");
        if (!f.sql) {
            ASSERT_EQ(wholeMade.size(), 3 + 134 * 5);
        }

        for (const std::size_t chunk : {3u, 8u, 13u, 1000u}) {
            runner.ChunkRows = chunk;
            progress.clear();
            const TReestrResult r = runner.Run(in);
            ASSERT_EQ(r.State, TReestrResult::Done) << f.filter << " " << chunk << ": " << rec.Texts().join("|").toStdString();
            EXPECT_TRUE(runner.LastRunStreamed()) << f.filter << " " << chunk;
            EXPECT_EQ(r.FilterIsSql, f.sql) << f.filter;
            EXPECT_EQ(r.Selected, whole.Selected) << f.filter << " " << chunk;
            EXPECT_EQ(progress, wholeProgress) << f.filter << " " << chunk;
            ASSERT_EQ(r.Rows.size(), whole.Rows.size()) << f.filter << " " << chunk;
            for (std::size_t i = 0; i < r.Rows.size(); ++i)
                for (std::size_t c = 0; c < r.Rows[i].size(); ++c) {
                    ASSERT_EQ(r.Rows[i][c].Text, whole.Rows[i][c].Text) << f.filter << " " << chunk << " row " << i << " column " << c;
                    ASSERT_EQ(r.Rows[i][c].Number, whole.Rows[i][c].Number) << f.filter << " " << chunk << " row " << i << " column " << c;
                }
            if (chunk == 3u && !f.sql) {
                EXPECT_EQ(made(r, "streamed"), wholeMade);
            }
        }

        in.KeySql = "houses.id=99";
        rec.Clear();
        EXPECT_EQ(runner.Run(in).State, TReestrResult::NoRecords) << f.filter;
        EXPECT_TRUE(runner.LastRunStreamed()) << f.filter;
        EXPECT_EQ(rec.Texts(), QStringList({"NoRecordsKey !!!"})) << f.filter;
        in.KeySql.clear();
    }

    in = Input(DebtColumns());
    in.Columns.push_back(Col("Счёт", "N", "RECCOUNT(\"accounts\")", 10));
    const TReestrResult r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done) << rec.Texts().join("|").toStdString();
    EXPECT_FALSE(runner.LastRunStreamed());
    EXPECT_EQ(r.Rows.back().back().Number, 130);  // the table's records, whole
}

TEST_F(ReestrDbTest, AnEnumerationRegisterListsItsValues) {
    Sql({"insert into `files` (`type`, `alias`, `name`) values ('list', 'kinds', 'Виды')",
         "insert into `listings` (`alias`, `code`, `name`, `comment`) values ('kinds', 2, 'Второй', ''), "
         "('kinds', 1, 'Первый', 'к'), ('other', 3, 'Чужой', '')"});
    TReestrRunInput in;
    in.Table = "kinds";
    in.IsEnum = true;
    in.Columns = DefaultEnumColumns("kinds");
    const TReestrResult r = runner.Run(in);
    ASSERT_EQ(r.State, TReestrResult::Done) << rec.Texts().join("|").toStdString();
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Rows[0][1].Text, "Первый");  // sorted by code
}

// ---------------------------------------------------------------------------------------------- the window

class ReestrWindowTest : public ReestrDbTest {
protected:
    ReestrWindowTest() {
        TInfoGrid code, street, debt;
        code.Name = "code", code.Caption = "Код", code.Width = 80;
        street.Name = "addres", street.Caption = "Улица", street.Ref = "houses", street.Fields = "street", street.Width = 150;
        debt.Name = "space_total", debt.Caption = "Площадь", debt.Width = 80;
        if (!dm.WriteStatement({"insert into `forml` (`file`, `alias`, `name`, `list`) values ('accounts', 'reestrtest', 'Для реестра', :list)"},
                          {{"list", GridColumnsToText({code, street, debt}).join("\r\n")}}, "ErrAddTableEntries", "forml")
                 .Ok())
            throw std::runtime_error("the register form was not written");
        for (const char* key : {"Template", "New", "AlreadyExists", "ReWrite"}) shell.Captions.insert(key, key);
    }
    ~ReestrWindowTest() override {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TWorkWindow*>(w)) windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
    }
    TFormAdminReestr* Open() {
        auto* w = new TFormAdminReestr(dm);
        w->OpenWithAssociated = [this](const QString& f) { opened << f; };
        TReestr r;
        r.Table = "Accounts";
        r.ViewAlias = "reestrtest";
        r.Where = "`m`.`close_is`=0";
        EXPECT_TRUE(w->Execute(r));
        return w;
    }
    QStringList opened;
};

TEST_F(ReestrWindowTest, OpensWithTheListViewsColumnsAndRunsIntoTheDocumentWindow) {
    TFormAdminReestr* w = Open();
    TReestrModel& m = w->Model();
    ASSERT_EQ(m.Columns().size(), 4);
    EXPECT_EQ(m.Columns()[2].Formula, "NameItem(accounts.addres,\"houses\",\"street\")");
    EXPECT_EQ(m.FilterText(), "`accounts`.`close_is`=0");
    EXPECT_EQ(w->Model().ColumnRows().rowCount(), 4);
    w->grab().save(QDir::temp().filePath("reestr_setup.png"));
    w->ShowPage(0);
    w->SelectColumnRow(2);
    w->grab().save(QDir::temp().filePath("reestr_columns.png"));
    w->ShowPage(3);
    w->grab().save(QDir::temp().filePath("reestr_view.png"));

    // The first column's type stays; another column becomes logical.
    w->SelectColumnRow(0);
    EXPECT_FALSE(w->ColumnTypeEditable());
    w->SelectColumnRow(3);
    w->PickColumnType(3);
    EXPECT_EQ(m.Columns()[3].Type, "L");
    TInfoColumn area = m.Columns()[3];
    ChooseColumnType(area, 0);
    area.Dec = 2;
    m.SetColumn(3, area);

    // A filter condition through the builder.
    w->ShowPage(1);
    ASSERT_TRUE(w->SelectField("last_name"));
    w->OpenConditionPanel();
    w->TypeConditionText("житель 00", TMatchMode::Left);
    w->AddFilterCondition();
    EXPECT_EQ(m.FilterText(),
              "`accounts`.`close_is`=0\nleft(Lower(accounts.last_name),9)=\"житель 00\"");
    w->grab().save(QDir::temp().filePath("reestr_filter.png"));

    // Field types, page orientation and output format are shown as pictures, each type with one of its own; the
    // field list names no type letter.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    QList<QImage> typeImages;
    int pictured = 0;
    for (QComboBox* combo : w->findChildren<QComboBox*>()) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        const QStringList pages{shell.GetLangItem("Portrait"), shell.GetLangItem("Landscape")};
        if (texts != TypeChoices() && texts != QStringList{"Word", "Excel"} && texts != pages) continue;
        pictured += combo->count();
        for (int i = 0; i < combo->count(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            ASSERT_FALSE(combo->itemIcon(i).isNull());
            if (texts == TypeChoices()) typeImages << image(combo->itemIcon(i));
        }
    }
    ASSERT_EQ(typeImages.size(), 5);
    EXPECT_EQ(pictured, 5 + 2 + 2);
    for (int i = 0; i < typeImages.size(); ++i)
        for (int j = i + 1; j < typeImages.size(); ++j) EXPECT_NE(typeImages[i], typeImages[j]) << i << " " << j;
    bool fieldShown = false;
    const TRowsModel& fields = m.FieldRows();
    for (int i = 0; i < fields.rowCount(); ++i)
        if (fields.Text(i).startsWith("last_name  ")) {
            fieldShown = true;
            EXPECT_FALSE(fields.Text(i).contains("(C)"));
            EXPECT_EQ(image(fields.index(i, 0).data(Qt::DecorationRole).value<QIcon>()), typeImages[1]);  // characters
        }
    EXPECT_TRUE(fieldShown);

    ASSERT_TRUE(w->RunReport()) << rec.Texts().join("|").toStdString();
    EXPECT_EQ(m.LastResult().Rows.size(), 9u);
    TPrintForm* doc = w->LastDocumentWindow();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Doc().Tables().size(), 1);
    doc->resize(900, 600);
    doc->grab().save(QDir::temp().filePath("reestr_output.png"));
    EXPECT_TRUE(QFileInfo::exists(m.LastRichFile()));
    richdoc::Document kept;
    ASSERT_TRUE(richdoc::LoadDocumentFile(m.LastRichFile(), kept).ok);
    EXPECT_EQ(richdoc::CellText(kept.Tables()[0], 1, 1), "0000000001");
    w->LastReport();
    ASSERT_NE(w->LastDocumentWindow(), doc);
    EXPECT_EQ(richdoc::CellText(w->LastDocumentWindow()->Doc().Tables()[0], 1, 1), "0000000001");

    // A register larger than a text document should hold is built only after the question.
    m.LargeRichRows = 5;
    rec.Clear();
    rec.answers = {7};  // mrNo
    TPrintForm* before = w->LastDocumentWindow();
    EXPECT_FALSE(w->RunReport());
    EXPECT_TRUE(rec.Texts().last().startsWith("LargeRichRegister (9)"));
    EXPECT_EQ(w->LastDocumentWindow(), before);

    // Yes: a large register shows its pages painted from its rows and builds its text only when it is edited; its
    // preview and PDF need no text. It is kept in memory for the builder's last report (writing the file would
    // build the text), and the file of the earlier run goes.
    rec.Clear();
    rec.answers = {6};  // mrYes
    ASSERT_TRUE(w->RunReport());
    TPrintForm* large = w->LastDocumentWindow();
    ASSERT_NE(large, before);
    EXPECT_TRUE(large->ShowsPages());
    EXPECT_TRUE(large->Doc().TextPending());
    EXPECT_FALSE(large->IsModified());
    EXPECT_FALSE(QFileInfo::exists(m.LastRichFile()));
    large->resize(900, 600);
    large->grab().save(QDir::temp().filePath("reestr_pages.png"));
    TPreviewForm* preview = large->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 1);
    EXPECT_TRUE(large->Doc().TextPending());
    w->LastReport();
    TPrintForm* again = w->LastDocumentWindow();
    ASSERT_NE(again, large);
    EXPECT_TRUE(again->ShowsPages());
    // A key typed on the pages builds the text and goes to the editor.
    auto* sheets = again->findChild<QAbstractScrollArea*>("Pages");
    ASSERT_NE(sheets, nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "X");
    QApplication::sendEvent(sheets, &key);
    EXPECT_FALSE(again->ShowsPages());
    EXPECT_FALSE(again->Doc().TextPending());
    EXPECT_EQ(again->EditorText().startsWith("X"), !again->IsReadOnly());
    EXPECT_EQ(richdoc::CellText(again->Doc().Tables()[0], 1, 1), "0000000001");
    EXPECT_TRUE(large->Doc().TextPending());  // each window its own text

    // Cancel while the document is being built (the run's progress comes first, then the build's): No lets the
    // build go on into its window, Yes stops it and shows nothing.
    m.LargeRichRows = 5000;
    for (const int answer : {7, 6}) {  // mrNo, mrYes
        SCOPED_TRACE(answer);
        int calls = 0;
        m.Progress = [&](int, int) {
            if (++calls == 2) w->CancelClick();
        };
        rec.Clear();
        rec.answers = {answer};
        TPrintForm* last = w->LastDocumentWindow();
        EXPECT_EQ(w->RunReport(), answer == 7);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(rec.Texts(), QStringList{"AbortExecutionReport?"});
        EXPECT_EQ(w->LastDocumentWindow() != last, answer == 7);
        EXPECT_FALSE(m.Running());
    }

    // Excel: the workbook is saved and handed to its program.
    w->ChooseExcel(true);
    ASSERT_TRUE(w->RunReport());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(opened[0]));
}

TEST_F(ReestrWindowTest, TemplatesAreInsertedOverwrittenAfterTheQuestionAndUpdatedInUse) {
    // A template of another table holds the alias Template_1 already.
    Sql({"insert into `reports` (`alias`, `name`, `idtable`, `is_template`) values ('Template_1', 'x', 'pay', 1)",
         "insert into `reports` (`alias`, `name`, `idtable`) values ('Template_5', 'Отчёт', 'houses')"});
    TFormAdminReestr* w = Open();
    w->TypeName("Должники");
    ASSERT_TRUE(w->SaveAsTemplate()) << rec.Texts().join("|").toStdString();
    auto ds = db.Conn().Open("select `id`, `alias`, `items`, `conditions` from `reports` where `name`='Должники'");
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString("alias"), "Template_6");
    EXPECT_TRUE(ds->AsString("items").contains("NameItem(accounts.addres"));
    const int id = int(ds->AsInteger("id"));
    EXPECT_EQ(w->TemplateCount(), 1);

    // The same name again: asked first; "no" keeps the row, "yes" overwrites it.
    ASSERT_TRUE(w->Model().DeleteColumn(w->Model().Columns().size() - 1));
    rec.answers = {7};  // mrNo
    EXPECT_FALSE(w->SaveAsTemplate());
    rec.answers = {6};  // mrYes
    ASSERT_TRUE(w->SaveAsTemplate());
    EXPECT_EQ(db.Conn().Open("select count(*) as n from `reports` where `is_template`=1 and `idtable`='accounts'")->AsInteger("n"), 1);

    // Loaded and in use: saving under a new name updates it.
    w->LoadTemplateById(id, true);
    EXPECT_EQ(w->Model().Columns().size(), 3);
    w->TypeName("Должники-2");
    ASSERT_TRUE(w->SaveAsTemplate());
    EXPECT_EQ(db.Conn().Open("select `name` from `reports` where `id`=" + QString::number(id))->AsString("name"), "Должники-2");
    EXPECT_EQ(w->Model().TemplateInUse(), 0);

    // A new builder of the table opens with its template.
    TFormAdminReestr* second = Open();
    EXPECT_EQ(second->Model().Name(), "Должники-2");
    EXPECT_EQ(second->Model().Columns().size(), 3);
}

// The builder's model alone: opening a table, editing the columns and the filter, and a template that a second
// builder opens with.
// A template saved by an operator keeps its filter to that operator: another user opening it gets the list's
// own filter, and its scripts run read-only for everybody. An administrator's template loads whole.
TEST_F(ReestrWindowTest, AnOperatorsTemplateFilterIsTheirOwn) {
    Sql({"insert into `users` (`id`, `UserName`, `stat`) values (7, 'oper', 3)",
         "insert into `reports` (`id`, `alias`, `name`, `idtable`, `is_template`, `conditions`, `author`) values "
         "(41, 'Template_41', 'Моё', 'accounts', 1, 'accounts.addres = 2', 7), "
         "(42, 'Template_42', 'Общее', 'accounts', 1, 'accounts.addres = 3', 1), "
         "(43, 'Template_43', 'Ушедшего', 'accounts', 1, 'accounts.addres = 1', 99)"});
    TReestr r;
    r.Table = "Accounts";
    r.ViewAlias = "reestrtest";
    r.Where = "`m`.`close_is`=0";
    const QString listFilter = "`accounts`.`close_is`=0";
    const struct {
        int user;
        int level;
        int templateId;
        const char* filter;  // empty: the list's own
        bool readOnly;
    } cases[] = {
        {1, 0, 41, "", true},  {7, 3, 41, "accounts.addres = 2", true}, {8, 3, 41, "", true},
        {7, 3, 42, "accounts.addres = 3", true}, {1, 0, 42, "accounts.addres = 3", false},
        {1, 0, 43, "", true},
    };
    for (const auto& c : cases) {
        SetAuthorId(dm, c.user);
        SetAuthorLevel(dm, c.level);
        TReestrRunner runner{dm};
        TReestrModel m(runner);
        ASSERT_TRUE(m.Open(r).Ok());
        const ModelResult<TReestrModel::TTemplateLoad> loaded = m.LoadTemplateById(c.templateId, false);
        ASSERT_TRUE(loaded.Ok() && loaded->Found) << c.templateId;
        EXPECT_EQ(m.FilterText(), *c.filter ? QString::fromUtf8(c.filter) : listFilter) << c.user << " " << c.templateId;
        EXPECT_EQ(m.RunInput({}, {}, {}, false).ReadOnly || dm.TypedTextReadOnly(), c.readOnly)
            << c.user << " " << c.templateId;
    }
}

TEST_F(ReestrWindowTest, TheModelOpensEditsAndKeepsADefinition) {
    TReestrRunner runner{dm};
    TReestrModel m(runner);
    TReestr r;
    r.Table = "Accounts";
    r.ViewAlias = "reestrtest";
    r.Where = "`m`.`close_is`=0";
    r.DateFrom = "202402";
    const ModelResult<QString> opened = m.Open(r);
    ASSERT_TRUE(opened.Ok()) << opened.Message().toStdString();
    EXPECT_TRUE(opened.Value().isEmpty());
    EXPECT_EQ(m.Table(), "accounts");
    EXPECT_EQ(m.KeyBaseTable(), "accounts");
    EXPECT_EQ(m.FilterText(), "`accounts`.`close_is`=0");
    const ModelResult<TDateRange> period = m.InitialPeriod();  // the list's month from its start to its end
    ASSERT_TRUE(period.Ok());
    EXPECT_EQ(period->Date1, tdt::EncodeDate(2024, 2, 1));
    EXPECT_EQ(int(period->Date2), int(tdt::EncodeDate(2024, 2, 29)));
    ASSERT_EQ(m.Columns().size(), 4);

    // The structure's fields: those read by a column are marked and left out of the new ones.
    auto named = [](const std::vector<TReestrListLine>& lines, const QString& name) {
        for (const TReestrListLine& l : lines)
            if (l.Name == name) return l.Text;
        return QString();
    };
    EXPECT_TRUE(named(m.StructLines(false), "code").startsWith("+ code / "));
    EXPECT_TRUE(named(m.StructLines(true), "code").isEmpty());
    EXPECT_TRUE(named(m.StructLines(true), "last_name").startsWith("- last_name / "));
    m.AddFieldColumns({"last_name", "nofield"});
    ASSERT_EQ(m.Columns().size(), 5);
    EXPECT_EQ(m.Columns()[4].Formula, "accounts.last_name");
    EXPECT_FALSE(m.MoveColumn(4, 1));
    EXPECT_TRUE(m.MoveColumn(4, -1));
    EXPECT_EQ(m.Columns()[3].Formula, "accounts.last_name");
    const QString firstType = m.Columns()[0].Type;
    EXPECT_FALSE(m.SetColumnType(0, 3));  // the row number's type stays
    EXPECT_EQ(m.Columns()[0].Type, firstType);
    EXPECT_TRUE(m.SetColumnType(3, 3));
    EXPECT_EQ(m.Columns()[3].Type, "L");
    EXPECT_FALSE(m.DeleteColumn(5));
    EXPECT_TRUE(m.DeleteColumn(3));
    ASSERT_EQ(m.Columns().size(), 4);

    // The filter builder: nothing before a field is opened; the first condition after opening starts a line,
    // the next joins it with " or "; a number that is none adds nothing.
    TConditionInput in;
    in.Comparison = ">";
    in.Text = "3";
    EXPECT_FALSE(m.AddFilterCondition(in));
    TConditionField field;
    EXPECT_FALSE(m.OpenConditionField("nofield", field));
    ASSERT_TRUE(m.OpenConditionField("flat", field));
    EXPECT_EQ(field.Editor, TValueEditor::Number);
    ASSERT_TRUE(m.AddFilterCondition(in));
    in.Comparison = "<";
    in.Text = "7";
    ASSERT_TRUE(m.AddFilterCondition(in));
    in.Text = "7 or 1=1";
    EXPECT_FALSE(m.AddFilterCondition(in));
    EXPECT_EQ(m.FilterText(), "`accounts`.`close_is`=0\naccounts.flat>3 or accounts.flat<7");
    ASSERT_TRUE(m.OpenConditionField("addres", field));  // a reference: the houses to pick from
    EXPECT_EQ(field.Editor, TValueEditor::Pick);
    ASSERT_EQ(field.Picks.size(), 3u);
    EXPECT_TRUE(field.Picks[0].first.startsWith("Ленина 1"));
    EXPECT_EQ(field.Picks[0].second, "1");
    ASSERT_TRUE(m.OpenConditionField("last_name", field));
    EXPECT_EQ(field.Editor, TValueEditor::Text);
    EXPECT_TRUE(field.Title.contains("<last_name>"));

    // Kept as a template: a second builder of the table opens with the name, scripts, filter, columns and
    // page set-up; saving under the same name again asks first.
    TReestrPageSetup setup = m.PageSetup();
    setup.Landscape = true;
    setup.Excel = true;
    setup.RowsFirst = 25;
    setup.Spacings[2] = 4;
    m.SetName("  Квартиры ");
    m.SetCycleScript("x = 1");
    m.TakePageSetup(setup);
    ModelResult<TSaveDecision> decision = m.DecideSave();
    ASSERT_TRUE(decision.Ok()) << decision.Message().toStdString();
    EXPECT_EQ(decision->Action, TSaveAction::Insert);
    const ModelResult<> saved = m.SaveTemplate(0);
    ASSERT_TRUE(saved.Ok()) << saved.Message().toStdString();
    TReestrRunner secondRunner{dm};
    TReestrModel second(secondRunner);
    ASSERT_TRUE(second.Open(r).Ok());
    EXPECT_EQ(second.Name(), "Квартиры");
    EXPECT_EQ(second.CycleScript(), "x = 1");
    EXPECT_EQ(second.FilterText(), m.FilterText());
    ASSERT_EQ(second.Columns().size(), 4);
    EXPECT_EQ(second.Columns()[3].Name, m.Columns()[3].Name);
    const TReestrPageSetup back = second.PageSetup();
    EXPECT_TRUE(back.Landscape);
    EXPECT_TRUE(second.IsExcel());
    EXPECT_EQ(back.RowsFirst, 25);
    EXPECT_EQ(back.Spacings[2], 4);
    EXPECT_EQ(second.PageWidthMm(), 297);
    decision = second.DecideSave();
    ASSERT_TRUE(decision.Ok());
    EXPECT_EQ(decision->Action, TSaveAction::AskOverwrite);

    // Template reads and saves that fail are refused with the server's message, show nothing themselves (their
    // window shows the refusal) and change nothing of the definition.
    Sql({"rename table `reports` to `reports_away`"});
    rec.Clear();
    const ModelResult<TReestrModel::TTemplateLoad> loaded = second.LoadTemplateById(1, true);
    decision = second.DecideSave();
    const ModelResult<std::vector<std::pair<int, QString>>> templates = second.Templates();
    const ModelResult<> inserted = second.SaveTemplate(0), updated = second.SaveTemplate(1);
    Sql({"rename table `reports_away` to `reports`"});
    for (const WriteResult& result :
         {loaded.Status(), decision.Status(), templates.Status(), inserted.Status(), updated.Status()}) {
        EXPECT_TRUE(result.Refused());
        EXPECT_TRUE(result.Message.contains("reports")) << result.Message.toStdString();
    }
    for (const ModelResult<>* saved : {&inserted, &updated})
        EXPECT_TRUE(saved->Message().contains(" \"Reports\"!!!")) << saved->Message().toStdString();
    EXPECT_EQ(rec.Texts(), QStringList());
    EXPECT_EQ(second.Name(), "Квартиры");
    EXPECT_EQ(second.TemplateInUse(), 0);
}

TEST_F(ReestrWindowTest, FindInTheFormulaEditor) {
    QPlainTextEdit editor;
    editor.setPlainText("x = 1\nIF accounts.flat > 3\n  y = x\nENDIF");
    EXPECT_TRUE(FindInEditor(&editor, "flat", true, false, false));
    EXPECT_EQ(editor.textCursor().blockNumber(), 1);
    EXPECT_FALSE(FindInEditor(&editor, "fla", true, false, false));
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_EQ(rec.Texts().last(), "Not found");
}

}  // namespace

// The demo base ships a debtors register of the accounts: the builder opens with it, and its run lists exactly
// the accounts in debt in the working month with the total of their debts, in rich text, PDF, DOCX and a workbook.
TEST(ReestrDemoBase, TheDebtorsRegisterListsTheDebtsOfTheWorkingMonth) {
    testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
    QFile script(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    sql::RunScript(db.Conn(), QString::fromUtf8(script.readAll()));
    db.Conn().Commit();
    ScopedMessageRecorder rec;
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    auto setup = db.Conn().Open("select `date_calc`, `name` from `setup` where `id`=1");
    dm.SetWorkDate(setup->AsDateTime("date_calc"));
    shell.SetSetting("setup.name", setup->AsString("name"));
    SetAuthorId(dm, 1);
    const QString month = db.Conn().Open("select date_format(`date_calc`,'%Y%m') from `setup`")->AsString(0);
    auto debts = db.Conn().Open("select count(*) as n, sum(-`balance`) as s from `reg_accounts` where `date`='" + month +
                                "' and `balance`<0");

    auto* w = new TFormAdminReestr(dm);
    QStringList opened;
    w->OpenWithAssociated = [&](const QString& f) { opened << f; };
    TReestr r;
    r.Table = "accounts";
    ASSERT_TRUE(w->Execute(r));
    EXPECT_EQ(w->Model().Name(), "Должники");
    ASSERT_TRUE(w->RunReport()) << rec.Texts().join("|").toStdString();
    const std::vector<TReestrRow>& rows = w->Model().LastResult().Rows;
    ASSERT_GT(debts->AsInteger("n"), 0);
    EXPECT_EQ(qint64(rows.size()), debts->AsInteger("n"));
    EXPECT_TRUE(w->Model().LastResult().FilterIsScript);
    for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LE(rows[i - 1][6].Number, rows[i][6].Number);
    TArrInfoColumn cols = w->Model().Columns();
    EXPECT_NEAR(ColumnSums(rows, cols)[6], debts->AsFloat("s"), 0.001);

    // Kept for a look: the register as PDF and DOCX, and as a workbook.
    const QString keep = QDir::temp().filePath("reestr_demo");
    QDir().mkpath(keep);
    TPrintForm* doc = w->LastDocumentWindow();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(richdoc::WritePdf(doc->Doc(), keep + "/debtors.pdf"));
    ASSERT_TRUE(richdoc::WriteDocxFile(doc->Doc(), keep + "/debtors.docx"));
    QString log;
    const QStringList pages = PdfPages(keep + "/debtors.pdf", &log);
    ASSERT_FALSE(pages.isEmpty()) << log.toStdString();
    EXPECT_TRUE(pages.last().contains("Results"));  // the caption of the key "Results"
    w->ChooseExcel(true);
    ASSERT_TRUE(w->RunReport());
    ASSERT_EQ(opened.size(), 1);
    QFile::remove(keep + "/debtors.xlsx");
    QFile::copy(opened[0], keep + "/debtors.xlsx");
    delete doc;
    delete w;
    SetShell(nullptr);
}

// The list window opens the builder through the factory by the name "reestr"; the shipped view of the accounts
// gives its columns.
TEST_F(ReestrWindowTest, TheFactoryOpensTheBuilderWithTheListsArguments) {
    WindowFactory factory;
    RegisterReestrWindows(factory, dm);
    ASSERT_TRUE(factory.Open("reestr", {{"Table", "accounts"}, {"View", "main"}, {"Where", ""}, {"KeyField", ""},
                                        {"OwnerId", 0}, {"PeriodFrom", ""}, {"PeriodTo", ""}}));
    TFormAdminReestr* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TFormAdminReestr*>(top)) w = r;
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->Model().Columns().size(), 2);
    EXPECT_EQ(w->Model().Columns()[0].Formula, "IndexNumber");
    w->ShowPage(0);
    w->grab().save(QDir::temp().filePath("reestr_shipped_view.png"));
}

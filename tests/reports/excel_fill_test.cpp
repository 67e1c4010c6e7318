// Excel template filling: the runs text of a cell, runs moved when a marker is replaced, marker cells of a template,
// numbered saves and the head of a register sheet, checked by reading the written workbook back.
#include "reports/excel_fill.h"
#include "common/session_identity.h"
#include "support/recorders.h"

#include "common/files_helpers.h"
#include "common/shell_services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Only Name is set and every other field keeps its default. The order of the names matters,
// because the marker tests compare an item by its index in this list. The literals are decoded as
// UTF-8 so that Cyrillic names arrive intact.
TArrInfoColumn ItemsNamed(std::initializer_list<const char*> names) {
    TArrInfoColumn items;
    for (const char* n : names) {
        TInfoColumn c;
        c.Name = QString::fromUtf8(n);
        items.append(c);
    }
    return items;
}

}  // namespace

TEST(ExcelRuns, TwoRunsKeepTheirFontTextsWithTheSemicolonsInside) {
    TArrInfoFormat runs;
    // A font text contains semicolons itself, so a run ends at ");" and not at the next semicolon.
    // The bounds count characters from 1 and include both ends.
    ParseCellRuns(QStringLiteral("1-4(B;FF0000;11;Arial;);5-9(;;10;Times New Roman;);"), runs);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], (TInfoFormat{1, 4, QStringLiteral("B;FF0000;11;Arial;")}));
    EXPECT_EQ(runs[1], (TInfoFormat{5, 9, QStringLiteral(";;10;Times New Roman;")}));
    EXPECT_EQ(CellRunsText(runs), QStringLiteral("1-4(B;FF0000;11;Arial;);5-9(;;10;Times New Roman;);"));
    // The list still holds the two runs from above, so an empty result shows that parsing replaces
    // the old content instead of adding to it.
    ParseCellRuns(QString(), runs);
    EXPECT_TRUE(runs.isEmpty());
}

TEST(ExcelRuns, RunBoundsReadTheirPart) {
    EXPECT_EQ(ParseRunBound(QStringLiteral("12-345"), 1), 12);
    EXPECT_EQ(ParseRunBound(QStringLiteral("12-345"), 2), 345);
    // Without a dash even the first bound reads as 0. Runs count from 1, so 0 cannot be mistaken
    // for a real position.
    EXPECT_EQ(ParseRunBound(QStringLiteral("12"), 1), 0);
    EXPECT_EQ(ParseRunBound(QStringLiteral("12-345"), 3), 0);
}

TEST(ExcelRuns, ALongerValueMovesTheRunsAfterTheMarker) {
    // "Сумма: Оплата итог": the 6-letter marker "Оплата" at 7 becomes an 8-letter value.
    const QString cell = QStringLiteral("Сумма Оплата итого 12");
    const QString runs = QStringLiteral("1-6(a;);7-12(b;);13-20(c;);");
    // The value is two characters longer than the marker. The run before it stays, the run on it
    // keeps its start and ends at 14 instead of 12, and the run after it moves whole from 13-20 to
    // 15-22. The marker is given in lower case and still matches.
    EXPECT_EQ(AdjustCellRuns(cell, runs, QStringLiteral("оплата"), QStringLiteral("12345678")),
              QStringLiteral("1-6(a;);7-14(b;);15-22(c;);"));
    // No runs, or no marker: unchanged.
    EXPECT_EQ(AdjustCellRuns(cell, QString(), QStringLiteral("Оплата"), QStringLiteral("x")), QString());
    EXPECT_EQ(AdjustCellRuns(cell, runs, QStringLiteral("Нет"), QStringLiteral("x")), runs);
}

TEST(ExcelRuns, EveryOccurrenceOfAMarkerIsReplacedAndItsRunsFollow) {
    QString text = QStringLiteral("Код: КОД / код");
    QString runs = QStringLiteral("1-4(a;);5-8(b;);9-14(c;);");
    // The new value contains the marker itself, so the search has to go on behind the inserted
    // text; starting over would find "Код" in "Код 12" without end.
    ReplaceMarkerInCell(text, runs, QStringLiteral("Код"), QStringLiteral("Код 12"));
    EXPECT_EQ(text, QStringLiteral("Код 12: Код 12 / Код 12"));
    // Each occurrence adds three characters to the runs at and after it.
    EXPECT_EQ(runs, QStringLiteral("1-7(a;);8-14(b;);15-23(c;);"));
}

TEST(ExcelMarkers, MatchingFollowsTheCellsShape) {
    // The first two names differ only in letter case. They show the difference between a one-word
    // cell, which yields one item, and a longer cell, which yields both.
    const TArrInfoColumn items = ItemsNamed({"Сумма", "СУММА", "Код", "Адрес"});
    struct Case {
        const char* cell;
        // Position 0 means the whole cell is the marker. In a longer cell it is the character
        // position counted from 1, so "Код" in "Адрес: Код" stands at 8.
        std::vector<std::pair<int, int>> found;  // item, position
    };
    const Case cases[] = {
        // A one-word cell matches the first item of that name in any letter case, and no second one.
        {"сумма", {{0, 0}}},
        {"Код", {{2, 0}}},
        {"Кодекс", {}},
        // In a longer cell a name followed by the end, a blank or one of ",-.:;" is a marker.
        {"Итого Код.", {{2, 7}}},
        {"Итого Кодекс", {}},
        {"Адрес: Код", {{2, 8}, {3, 1}}},
        {"Итого Сумма", {{0, 7}, {1, 7}}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        TArrInfoCells cells;
        // Row 3 and column 4 are arbitrary here; the loop below checks that they are handed
        // through to each match unchanged.
        const bool any = MatchTemplateCell(QString::fromUtf8(c.cell), QString(), 3, 4, cells, items);
        EXPECT_EQ(any, !c.found.empty()) << c.cell;
        std::vector<std::pair<int, int>> got;
        for (const TInfoCells& cell : cells) {
            got.emplace_back(cell.Item, cell.Position);
            EXPECT_EQ(cell.Row, 3);
            EXPECT_EQ(cell.Column, 4);
            // The match carries the spelling of the item, not that of the cell: the cell "сумма"
            // gives the marker "Сумма".
            EXPECT_EQ(cell.Marker, items[cell.Item].Name);
        }
        // The expected pairs are listed by item, so sorting keeps the check independent of the
        // order in which matches are found.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.found) << c.cell;
    }
}

TEST(ExcelMarkers, ScanFindsMarkersWithTheirRunsAndRunsComeBackForTheNewText) {
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* s = book->Sheet(0);
    s->SetText(1, 1, QStringLiteral("Код"));
    // This text has seven characters with its colon and blank, so it becomes run 1-7 and the next
    // run, with the marker "Итог" at its head, starts at 8.
    xlsx::TextRun bold{QStringLiteral("Сумма: "), {}, {}};
    bold.font.bold = true;
    bold.font.size = 12;
    xlsx::TextRun plain{QStringLiteral("Итог руб."), {}, {}};
    plain.font.italic = true;
    s->SetRichText(2, 0, {bold, plain});
    // A number cell between the templates must give no match, which is why two cells are expected
    // below.
    s->SetNumber(3, 3, 5);
    const TArrInfoColumn items = ItemsNamed({"Код", "Итог"});
    TArrInfoCells cells;
    ScanTemplateCells(*book, items, cells);
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].Position, 0);
    EXPECT_EQ(cells[1].Row, 2);
    EXPECT_EQ(cells[1].Position, 8);
    ASSERT_EQ(cells[1].Runs.size(), 2);
    EXPECT_EQ(cells[1].Runs[0].First, 1);
    EXPECT_EQ(cells[1].Runs[0].Last, 7);
    EXPECT_EQ(cells[1].Runs[1].First, 8);

    // The marker replaced: the runs keep their fonts around the longer text.
    const std::vector<xlsx::TextRun> before = s->RichText(2, 0);
    QString text = QStringLiteral("Сумма: Итог руб.");
    QString runs = CellRunsTextOf(before);
    ReplaceMarkerInCell(text, runs, QStringLiteral("Итог"), QStringLiteral("1 234.50"));
    // The value has eight characters against four in the marker, so the second run grows from 8-16
    // to 8-20. The fonts come from the runs read before the change.
    const auto after = CellRunsFromText(text, runs, before);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].text, QStringLiteral("Сумма: "));
    EXPECT_TRUE(after[0].font.bold.value_or(false));
    EXPECT_EQ(after[1].text, QStringLiteral("1 234.50 руб."));
    EXPECT_TRUE(after[1].font.italic.value_or(false));
}

class ExcelSaveTest : public ::testing::Test {
protected:
    ExcelSaveTest() {
        // Test mode sends Qt's standard locations to a separate test folder. It has to be on
        // before the work folder is first asked for, since the folder is deleted below.
        QStandardPaths::setTestModeEnabled(true);
        // A work folder of this test's own (ctest runs the tests side by side).
        PublishIdentity({.DatabaseName = QStringLiteral("excel_") +
                                          QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                          .UserId = 7});
        SetShell(&shell);
        // Files left by an interrupted run would occupy numbers and change which name a save
        // takes.
        QDir(DatabaseWorkFolder()).removeRecursively();
        QDir().mkpath(DatabaseWorkFolder() + QStringLiteral("/Txt"));
    }
    ~ExcelSaveTest() override {
        QDir(DatabaseWorkFolder()).removeRecursively();
        SetShell(nullptr);
    }
    // SetShell receives the address of this member, so the destructor has to clear it before the
    // member is gone.
    MapShell shell;
};

TEST_F(ExcelSaveTest, TheFirstNameThatCanBeWrittenIsTaken) {
    auto book = xlsx::Workbook::Create();
    book->Sheet(0)->SetText(0, 0, QStringLiteral("x"));
    // Names 0..98 cannot be written (folders stand in their place): number 99 is taken.
    for (quint16 n = 0; n < 99; ++n)
        ASSERT_TRUE(QDir().mkpath(xlsx::Workbook::SavedName(TxtFilePath(QStringLiteral("Отчет"), QStringLiteral("xls"), n))));
    QString file;
    ASSERT_TRUE(SaveWorkbookNumbered(*book, QStringLiteral("Отчет"), file));
    // The path is asked for as "xls", but SavedName gives the name really written, which ends in
    // ".xlsx". The blocking folders need that same name to stand in the way.
    EXPECT_EQ(file, xlsx::Workbook::SavedName(TxtFilePath(QStringLiteral("Отчет"), QStringLiteral("xls"), 99)));
    EXPECT_TRUE(QFileInfo(file).isFile());
    // The 7 is the UserId published by the fixture and 99 is the number taken.
    EXPECT_TRUE(file.endsWith(QStringLiteral("_7_99.xlsx")));
    // With the last one blocked too, the save reports its failure.
    QFile::remove(file);
    // The file had to be removed first, because a folder cannot be made where a file of that name
    // stands. Folders now hold all numbers from 0 to 99.
    QDir().mkpath(file);
    EXPECT_FALSE(SaveWorkbookNumbered(*book, QStringLiteral("Отчет"), file));
    std::unique_ptr<xlsx::Workbook> made = std::move(book);
    // After a failed reset the pointer is null, so a caller must check the result before using the
    // workbook.
    EXPECT_FALSE(ResetWorkbook(made));
    EXPECT_EQ(made, nullptr);
}

TEST_F(ExcelSaveTest, RegisterHeadWithNumbersAndGroupsHasFourHeadRows) {
    shell.Captions.insert(QStringLiteral("List"), QStringLiteral("Список"));
    TRegisterSheet sheet;
    sheet.Define.Caption = QStringLiteral("Оборотная ведомость");
    sheet.Define.NumColumns = true;
    sheet.Define.Orient = 1;
    sheet.Define.LeftMargin = 25;
    sheet.Define.ColorTT = 0x0000FF;  // red, stored blue-green-red
    sheet.Groups = true;
    TArrInfoColumn columns = ItemsNamed({"Счет", "Начислено", "Оплачено", "Итог"});
    // Neighbouring columns with the same group share one merged cell above their captions. A
    // column without a group, such as the first, has its caption merged down over both rows
    // instead.
    columns[1].Group = QStringLiteral("Суммы");
    columns[2].Group = QStringLiteral("Суммы");
    for (auto& c : columns) c.Len = 10;
    std::unique_ptr<xlsx::Workbook> book;
    ASSERT_TRUE(WriteRegisterHeader(book, columns, sheet));
    ASSERT_TRUE(book);
    // The four rows are the title, the groups, the captions and the column numbers. Rows count
    // from 0, so the first data row is 4.
    EXPECT_EQ(sheet.HeadRows, 4);
    // Type "N" turns the text into a numeric cell, while "C" below keeps it as text, so "0012"
    // does not lose its leading zeros.
    WriteRegisterCell(*book, sheet, QStringLiteral("i"), 4, 1, QStringLiteral("12.50"), QStringLiteral("N"), 2, 2);
    WriteRegisterCell(*book, sheet, QStringLiteral("i"), 4, 0, QStringLiteral("0012"), QStringLiteral("C"), 0, 0);

    QTemporaryDir dir;
    // Save returns the name it wrote, and the file is opened under that name.
    const QString file = book->Save(dir.filePath(QStringLiteral("r.xlsx")));
    auto back = xlsx::Workbook::Open(file);
    xlsx::Worksheet* s = back->Sheet(0);
    EXPECT_EQ(s->Name(), QStringLiteral("Список"));
    EXPECT_EQ(s->Value(0, 0).text.trimmed(), QStringLiteral("Оборотная ведомость"));
    EXPECT_EQ(s->Font(0, 0).color.value_or(0), 0xFF0000u);
    EXPECT_TRUE(s->Font(0, 0).bold.value_or(false));
    EXPECT_EQ(s->Value(1, 1).text, QStringLiteral("Суммы"));
    EXPECT_EQ(s->Value(2, 1).text, QStringLiteral("Начислено"));
    EXPECT_EQ(s->Value(2, 2).text, QStringLiteral("Оплачено"));
    EXPECT_EQ(s->Value(1, 0).text, QStringLiteral("Счет"));
    // The numbers under the captions start at 1, so column index 3 shows 4.
    EXPECT_EQ(s->Value(3, 3).text, QStringLiteral("4"));
    EXPECT_EQ(s->Value(4, 1).kind, xlsx::CellKind::Number);
    EXPECT_EQ(s->Value(4, 1).number, 12.5);
    EXPECT_EQ(s->Value(4, 0).text, QStringLiteral("0012"));
    bool groupMerged = false, columnMerged = false;
    for (const xlsx::Range& r : s->Merges()) {
        if (r.firstRow == 1 && r.lastRow == 1 && r.firstColumn == 1 && r.lastColumn == 2) groupMerged = true;
        if (r.firstRow == 1 && r.lastRow == 2 && r.firstColumn == 0 && r.lastColumn == 0) columnMerged = true;
    }
    EXPECT_TRUE(groupMerged);
    EXPECT_TRUE(columnMerged);
    // Excel repeats these rows at the top of each printed page. The reference counts rows from 1,
    // so head rows 0 to 3 become $1:$4.
    EXPECT_EQ(back->DefinedName(QStringLiteral("_xlnm.Print_Titles"), 0), QStringLiteral("'Список'!$1:$4"));
}

TEST(ExcelRows, CopiedRowsKeepValuesStylesAndMerges) {
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* s = book->Sheet(0);
    s->SetText(0, 0, QStringLiteral("Счет"));
    s->SetNumber(1, 1, 12.5);
    xlsx::FontSpec bold;
    bold.bold = true;
    s->SetFont(xlsx::StyleTarget::At(0, 0), bold);
    s->Merge({0, 0, 0, 2});
    s->SetRowHeight(1, 30);
    // Old text in the target row shows that the copy overwrites what it finds there.
    s->SetText(5, 0, QStringLiteral("старое"));
    // Rows 0 to 1 are copied to row 5 onwards, so row 1 lands on row 6.
    s->CopyRows(0, 1, 5);
    EXPECT_EQ(s->Value(5, 0).text, QStringLiteral("Счет"));
    EXPECT_TRUE(s->Font(5, 0).bold.value_or(false));
    EXPECT_EQ(s->Value(6, 1).number, 12.5);
    EXPECT_EQ(s->RowHeight(6), 30);
    bool merged = false;
    for (const xlsx::Range& r : s->Merges()) merged |= r.firstRow == 5 && r.lastRow == 5 && r.lastColumn == 2;
    EXPECT_TRUE(merged);
    // The template rows removed afterwards: the copy moves up.
    s->InsertRows(0, -2);
    // A negative count removed two rows from the top, so the copies moved from 5 and 6 to 3 and 4.
    EXPECT_EQ(s->Value(3, 0).text, QStringLiteral("Счет"));
    EXPECT_EQ(s->Value(4, 1).number, 12.5);
}

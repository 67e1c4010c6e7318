// The report definition editor: the rules of its column lists, output choices, types and decimals as tables of
// cases; the table look's entries and the sample table document; the texts a save builds (totals captions kept
// absent, id lists, modes); and the editor on the template base as an administrator meets it: the shipped list of
// charges and payments edited with a new column that its report then prints, a copy, a refused save that keeps the
// window, a missing row that writes nothing, the form designer on the report's dialog and the open command.
#include "common/captions.h"
#include "common/dates.h"
#include "common/proptext.h"
#include "database/dmform.h"
#include "designer_fixture.h"
#include "designers/form_designer_window.h"
#include "designers/open_dialog.h"
#include "designers/report_designer_model.h"
#include "designers/report_designer_window.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"
#include "reports/edit_report_run.h"
#include "reports/edit_report_window.h"
#include "common/files_helpers.h"
#include "support/author.h"
#include "windows/edit_window.h"
#include "shell/window_names.h"
#include "windows/designer_widgets.h"
#include "support/controls.h"

#include <QPushButton>
#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

namespace {

using namespace designers;

// ================================================================================================ list rules

TEST(ReportColumnRules, NewNamesDecimalsAndTypes) {
    QStringList all;
    for (int n = 1; n <= 255; ++n) all << QStringLiteral("New-%1").arg(n);
    struct NameCase {
        QStringList names;
        QString expected;
    } names[] = {{{}, "New-1"}, {{"new-1", "New-3"}, "New-2"}, {{"Сумма", "New-2"}, "New-1"}, {all, "New-256"}};
    for (const auto& c : names) EXPECT_EQ(NewEntryName(c.names), c.expected) << c.names.join(",").toStdString();

    struct DecCase {
        int width, dec, expected;
    } decs[] = {{5, 4, 3}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {10, 2, 2}, {5, 3, 3}, {0, 0, 0}};
    for (const auto& c : decs) EXPECT_EQ(LimitDecimals(c.width, c.dec), c.expected) << c.width << "/" << c.dec;

    struct TypeCase {
        QString type;
        int len;
        bool decEnabled, lenEnabled;
    } types[] = {{"N", 10, true, true}, {"C", 10, false, true}, {"D", 8, false, true}, {"L", 1, false, true},
                 {"G", 10, false, false}};
    for (const auto& c : types) {
        const TTypeLook l = TypeLook(c.type);
        EXPECT_EQ(l.Len, c.len) << c.type.toStdString();
        EXPECT_EQ(l.Dec, 0);
        EXPECT_EQ(l.DecEnabled, c.decEnabled) << c.type.toStdString();
        EXPECT_EQ(l.LenEnabled, c.lenEnabled) << c.type.toStdString();
    }
    EXPECT_EQ(ShownType("x", false), "N");
    EXPECT_EQ(ShownType("g", false), "G");
    EXPECT_EQ(ShownType("G", true), "N");  // the results know no hypertext

    EXPECT_EQ(OutputChoices("G", false), QStringList({"Гипертекст номер"}));
    EXPECT_EQ(OutputChoices("N", false), QStringList({"Результат расчета", "Таблицу номер", "Штрих-код номер"}));
    EXPECT_EQ(OutputChoices("C", true), QStringList({"Результат расчета", "Таблицу номер"}));
}

TEST(ReportColumnRules, OutputsKeepTheirNumberFields) {
    TInfoColumn c;
    c.Type = "N";
    c.NumberBarCode = 2;
    EXPECT_EQ(OutputOf(c), Output::BarCode);
    EXPECT_EQ(OutputNumber(c), 2);
    StoreOutput(c, Output::Table, 3);
    EXPECT_EQ(c.NumberTable, 3);
    EXPECT_EQ(c.NumberBarCode, 0);
    EXPECT_EQ(OutputOf(c), Output::Table);

    // A result switched back to "Результат расчета" is saved without its table number.
    c.Number = 4;
    StoreOutput(c, Output::Result, 7);
    EXPECT_EQ(c.NumberTable, 0);
    EXPECT_EQ(c.Number, 0);
    EXPECT_FALSE(ColumnListToText({c}).join("").contains("NumberTable"));

    // Hypertext: the number goes to Number; the table and bar-code numbers are not touched.
    TInfoColumn g;
    g.Type = "G";
    g.NumberTable = 5;
    g.NumberBarCode = 6;
    EXPECT_EQ(OutputOf(g), Output::Hyper);
    StoreOutput(g, Output::Hyper, 9);
    EXPECT_EQ(g.Number, 9);
    EXPECT_EQ(g.NumberTable, 5);
    EXPECT_EQ(g.NumberBarCode, 6);
    EXPECT_EQ(OutputNumber(g), 9);
}

TEST(ReportColumnRules, AddDeleteAndMoveKeepListAndRecordsInOrder) {
    TColumnList list;
    // Into an empty list: type N, width 10, decimals 0.
    EXPECT_EQ(list.Add(), 0);
    EXPECT_EQ(list.Items[0].Name, "New-1");
    EXPECT_EQ(list.Items[0].Type, "N");
    EXPECT_EQ(list.Items[0].Len, 10);
    EXPECT_EQ(list.Items[0].Dec, 0);

    // Adding while the third of five is selected: a copy of the third, named New-1, at position four.
    list.Items.clear();
    for (const char* n : {"a", "b", "c", "d", "e"}) {
        TInfoColumn c;
        c.Name = n;
        c.Type = "C";
        c.Len = 33;
        c.Formula = QStringLiteral("x = \"%1\"").arg(n);
        list.Items << c;
    }
    list.Selected = 2;
    EXPECT_EQ(list.Add(), 3);
    EXPECT_EQ(list.Names(), QStringList({"a", "b", "c", "New-1", "d", "e"}));
    EXPECT_EQ(list.Items[3].Len, 33);
    EXPECT_EQ(list.Items[3].Formula, "x = \"c\"");
    EXPECT_EQ(list.StatusTitle(), "Списк полей для таблицы");
    EXPECT_EQ(list.StatusCounter(), "Поля 4:6");
    EXPECT_EQ(TColumnList(true).StatusTitle(), "Списк полей для суммирования");

    EXPECT_TRUE(list.Move(true));
    EXPECT_EQ(list.Names(), QStringList({"a", "b", "New-1", "c", "d", "e"}));
    EXPECT_EQ(list.Selected, 2);
    list.Selected = 5;
    EXPECT_FALSE(list.Move(false));
    list.Delete();  // the last one: the new last is selected
    EXPECT_EQ(list.Selected, 4);
    list.Selected = 0;
    list.Delete();
    EXPECT_EQ(list.Selected, 0);
    EXPECT_EQ(list.Names(), QStringList({"b", "New-1", "c", "d"}));

    // Parameters: appended after the last, whatever is selected; three and one more save four.
    TParmList parms;
    ReadParmList(SplitPropLines("Msg=\"a\", Name=\"p1\", Type=\"N\", Len=\"5\";\r\n"
                                "Msg=\"b\", Name=\"p2\", Type=\"C\", Len=\"5\";\r\n"
                                "Msg=\"c\", Name=\"New-1\", Type=\"D\", Len=\"8\";"),
                 parms.Items);
    ASSERT_EQ(parms.Items.size(), 3);
    parms.Selected = 0;
    EXPECT_EQ(parms.Add(), 3);
    const TInfoParm& p = parms.Items[3];
    EXPECT_EQ(p.Name, "New-2");
    EXPECT_EQ(p.Msg, "New-2");
    EXPECT_EQ(p.Type, "N");
    EXPECT_EQ(p.Len, 10);
    TArrInfoParm back;
    ReadParmList(ParmListToText(parms.Items), back);
    EXPECT_EQ(back.size(), 4);
}

TEST(ReportColumnRules, DateFormatsAreTheSixteenStylesOfToday) {
    const double today = tdt::Today();
    const QStringList dates = FillFormatList("D", today);
    ASSERT_EQ(dates.size(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dates[i], FormatDateStyle(i, today));
    EXPECT_EQ(FillFormatList("N", today).size(), 6);
    EXPECT_EQ(FillFormatList("C", today).first(), "Как есть");
    EXPECT_TRUE(FillFormatList("L", today).isEmpty());
    EXPECT_TRUE(FillFormatList("G", today).isEmpty());
}

// ================================================================================================ table look

TEST(ReportTableLook, EachColourEntrySetsItsOwnKeys) {
    EXPECT_EQ(LookEntries().size(), 7);
    // "Фон..." only for the three text entries.
    for (int e = 0; e < 7; ++e) EXPECT_EQ(LookHasFill(e), e == 1 || e == 3 || e == 6) << e;

    TLookFont f{"Courier New", 14, 255, true, true, false, true};
    struct Case {
        int entry;
        std::function<bool(const TReportDefine&)> set;
    } cases[] = {
        {0, [](const TReportDefine& d) { return d.ColorML == 255 && d.Srift.isEmpty(); }},
        {1, [](const TReportDefine& d) {
             return d.Srift == "Courier New" && d.SizeSrift == 14 && d.ColorMT == 255 && d.Bold && d.Italic &&
                    !d.UnderLine && d.StrikeOut;
         }},
        {2, [](const TReportDefine& d) { return d.ColorTL == 255; }},
        {3, [](const TReportDefine& d) {
             return d.SriftTitle == "Courier New" && d.SizeSriftTitle == 14 && d.ColorTT == 255 && d.BoldTitle &&
                    d.StrikeOutTitle;
         }},
        {4, [](const TReportDefine& d) { return d.ColorBord == 255; }},
        {5, [](const TReportDefine& d) { return d.ColorIL == 255; }},
        {6, [](const TReportDefine& d) {
             return d.SriftItog == "Courier New" && d.SizeSriftItog == 14 && d.ColorIT == 255 && d.ItalicItog;
         }},
    };
    for (const auto& c : cases) {
        TReportDefine d;
        SetLookFont(d, c.entry, f);
        EXPECT_TRUE(c.set(d)) << c.entry;
        EXPECT_EQ(LookFont(d, c.entry).Color, 255) << c.entry;
        // Only that entry changed: the other keys read as before.
        TReportDefine other;
        SetLookFont(other, c.entry, LookFont(TReportDefine{}, c.entry));
        EXPECT_TRUE(SameStoredDefine(other, TReportDefine{})) << c.entry;
    }
    TReportDefine d;
    SetLookFill(d, 1, 11);
    SetLookFill(d, 3, 22);
    SetLookFill(d, 6, 33);
    SetLookFill(d, 0, 44);  // a line entry has no fill
    EXPECT_EQ(std::tuple(d.ColorMF, d.ColorTF, d.ColorIF, d.ColorML), std::tuple(11, 22, 33, 0));
    EXPECT_EQ(LookFill(d, 3), 22);
    EXPECT_EQ(LookFill(d, 4), 0);
}

TEST(ReportTableLook, SampleTableHasItsRowsStylesColoursAndMargins) {
    TReportDefine d;
    d.SriftTitle = "Arial";
    d.SizeSriftTitle = 12;
    d.ColorTT = 0x0000FF;  // red in the low byte
    d.BoldTitle = true;
    d.Srift = "Times New Roman";
    d.SizeSrift = 9;
    d.SriftItog = "Courier New";
    d.SizeSriftItog = 11;
    d.ItalicItog = true;
    d.ColorML = 0x111111;
    d.ColorMF = 0xFFFFFF;
    d.ColorTL = 0x222222;
    d.ColorTF = 0x333333;
    d.ColorIL = 0x444444;
    d.ColorIF = 0x555555;
    d.TopMargin = 10;
    d.LeftMargin = 15;
    d.BottomMargin = 20;
    d.RightMargin = 25;

    struct Case {
        bool numColumns, dateTime, numList;
        int rows;
        QString line;  // the paragraph above the table
    } cases[] = {{false, false, false, 4, ""},
                 {true, false, false, 5, ""},
                 {false, true, false, 4, "15.12.2026 10:00"},
                 {false, true, true, 4, "15.12.2026 10:00 Лист 1"},
                 {true, false, true, 5, " Лист 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        d.NumColumns = c.numColumns;
        d.DateTime = c.dateTime;
        d.NumList = c.numList;
        richdoc::Document doc;
        DrawTablePreview(d, doc, "15.12.2026 10:00");
        DrawTablePreview(d, doc, "15.12.2026 10:00");  // a redraw replaces the sample
        ASSERT_EQ(doc.Tables().size(), 1);
        QTextTable* t = doc.Tables().front();
        ASSERT_EQ(t->columns(), 5);
        ASSERT_EQ(t->rows(), c.rows);
        EXPECT_EQ(doc.Text().firstBlock().text(), c.line);
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(richdoc::CellText(t, 0, col), QStringLiteral("Заголовок %1").arg(col + 1));
            if (c.numColumns) EXPECT_EQ(richdoc::CellText(t, 1, col), QString::number(col + 1));
            EXPECT_EQ(richdoc::CellText(t, c.rows - 1, col), "Итоги");
            EXPECT_EQ(richdoc::CellText(t, c.rows - 2, col), "Текст");
        }
        const auto fill = [&](int row) { return richdoc::CellProperty(t, row, 0, richdoc::CellColor).toInt(); };
        const auto lines = [&](int row) { return richdoc::CellProperty(t, row, 0, richdoc::CellBorderColor).toInt(); };
        EXPECT_EQ(fill(0), 0x333333);
        EXPECT_EQ(lines(0), 0x222222);
        EXPECT_EQ(fill(c.rows - 2), 0xFFFFFF);
        EXPECT_EQ(lines(c.rows - 2), 0x111111);
        EXPECT_EQ(fill(c.rows - 1), 0x555555);
        EXPECT_EQ(lines(c.rows - 1), 0x444444);
        const QTextCursor heading = t->cellAt(0, 0).firstCursorPosition();
        EXPECT_EQ(doc.StyleNoAt(heading), 0);
        EXPECT_EQ(doc.StyleNoAt(t->cellAt(c.rows - 2, 0).firstCursorPosition()), 1);
        EXPECT_EQ(doc.StyleNoAt(t->cellAt(c.rows - 1, 0).firstCursorPosition()), 2);
        EXPECT_EQ(doc.Style(0).fontName, "Arial");
        EXPECT_TRUE(doc.Style(0).bold);
        EXPECT_EQ(doc.Style(0).color, QColor(255, 0, 0));
        EXPECT_EQ(doc.Style(1).fontName, "Times New Roman");
        EXPECT_EQ(doc.Style(1).size, 9);
        EXPECT_EQ(doc.Style(2).fontName, "Courier New");
        EXPECT_TRUE(doc.Style(2).italic);
        EXPECT_EQ(std::tuple(doc.page.marginTop, doc.page.marginLeft, doc.page.marginBottom, doc.page.marginRight),
                  std::tuple(10.0, 15.0, 20.0, 25.0));
    }
}

// ================================================================================================ saved texts

TEST(ReportSaveTexts, ModesIdListsAndAbsentTotalsCaptions) {
    LoadCaptions();
    TReportRow stored;
    stored.Name = "r";
    stored.Type = "list";
    stored.Mode = "";      // opens as "Calculation"
    stored.ModeExec = "";  // opens as "List"
    stored.Details = "Caption=\"r\",\r\nSizeSrift=\"9\",\r\nOrient=\"0\";";
    stored.Items = "Name=\"a\", Type=\"N\", Len=\"10\";\r\n<Formula>\r\n<\\Formula>\r\n";
    TReportDesignerModel m;
    m.TakeRow(stored, true);
    EXPECT_EQ(m.Kind, 0);
    EXPECT_FALSE(m.ByItem);
    EXPECT_FALSE(m.Report);
    EXPECT_FALSE(m.HadMessPage);
    ASSERT_FALSE(m.Define.MessPage.isEmpty());  // the reader's caption, not stored

    // Unchanged: the header text stays byte for byte; modes as words; no launcher window gives ",".
    m.Libraries = {{3, "a", true}, {5, "b", false}, {7, "c", true}};
    m.Windows = {{2, "w", false}};
    TReportRow row = m.BuildRow();
    EXPECT_EQ(row.ModeExec, "ByCycle");
    EXPECT_EQ(row.Mode, "calc");
    EXPECT_EQ(row.Type, "list");
    EXPECT_EQ(row.Items, stored.Items);
    EXPECT_EQ(InterfacesColumn(row.Interfaces), ",");
    // The libraries changed the header: it is written anew, without the totals captions it lacked.
    EXPECT_TRUE(row.Details.contains("Procedures=\"3,7,\"")) << row.Details.toStdString();
    EXPECT_FALSE(row.Details.contains("MessPage", Qt::CaseInsensitive));
    EXPECT_FALSE(row.Details.contains("MessReport", Qt::CaseInsensitive));
    EXPECT_FALSE(row.Details.contains("Interfaces", Qt::CaseInsensitive));

    // A header that had its own captions keeps them; a launcher window checked goes into both places.
    stored.Details = "Caption=\"r\",\r\nMessPage=\"Итого по листу\",\r\nProcedures=\"3,7,\",\r\nOrient=\"0\";";
    m.TakeRow(stored, true);
    EXPECT_TRUE(m.HadMessPage);
    EXPECT_FALSE(m.HadMessReport);
    m.Windows = {{2, "w", true}, {9, "v", true}};
    m.ByItem = true;
    m.Report = true;
    m.Kind = 2;
    row = m.BuildRow();
    EXPECT_TRUE(row.Details.contains("MessPage=\"Итого по листу\"")) << row.Details.toStdString();
    EXPECT_FALSE(row.Details.contains("MessReport", Qt::CaseInsensitive));
    EXPECT_TRUE(row.Details.contains("interfaces=\"2,9,\"", Qt::CaseInsensitive)) << row.Details.toStdString();
    EXPECT_EQ(InterfacesColumn(row.Interfaces), ",2,9,");
    EXPECT_EQ(row.ModeExec, "ByItem");
    EXPECT_EQ(row.Mode, "report");
    EXPECT_EQ(row.Type, "");
    ClearCaptions();
}

}  // namespace

namespace {

// ================================================================================================ the editor

class ReportDesigner : public DesignerTest {
protected:
    ReportDesigner() {
        form.show();
        SetAuthorLevel(dm, 1);
    }
    TFormAdminReportInfo* Open(const QString& alias, const QString& mode, int folder = -1) {
        QVariantMap args{{"Alias", alias}, {"Mode", mode}};
        if (folder >= 0) args.insert("FolderId", folder);
        if (!Windows().Open(winname::kReportDesigner, args)) return nullptr;
        return Opened<TFormAdminReportInfo>();
    }
    bool IsOpen(TFormAdminReportInfo* w) { return form.WorkWindows().contains(w); }
};

TEST_F(ReportDesigner, ShippedListOpensInEditModeAndShowsEachTab) {
    TFormAdminReportInfo* w = Open("accruals", "e");
    ASSERT_TRUE(w) << rec.Texts().join("|").toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join("|").toStdString();
    EXPECT_EQ(w->NameText(), "Ведомость начислений и оплат");
    EXPECT_EQ(w->KindShown(), 0);
    EXPECT_FALSE(w->KindEnabled());      // the kind is fixed in edit mode
    EXPECT_FALSE(w->ModeExecEnabled());  // a list runs by its cycle
    EXPECT_EQ(w->ModeExecText(), form.GetLangItem("List"));  // shown as the language names it
    EXPECT_EQ(w->TableShown(), "accounts");
    EXPECT_EQ(w->AliasText(), "accruals");
    EXPECT_TRUE(w->FormDialogEnabled());
    EXPECT_FALSE(w->MonthShown());
    EXPECT_EQ(w->FormatText(), "Word");
    EXPECT_GT(w->ColumnsEditor().List().Rows().rowCount(), 0);
    EXPECT_EQ(w->ColumnsEditor().CurrentRow(), 0);
    for (int i = 0; i < w->PageCount(); ++i) {
        w->ShowPage(i);
        Grab(w, QStringLiteral("report-designer-%1.png").arg(i));
    }
    // A template is picked through the object browser in pick mode, which answers with the part and format.
    QVariantMap pick;
    Windows().Register(winname::kAdminBrowser, [&pick](const QVariantMap& args) {
        pick = args;
        return true;
    });
    w->PressTemplatePick(5);  // the spreadsheet template of the rows
    EXPECT_EQ(pick.value("Kind").toString(), "template");
    EXPECT_EQ(pick.value("Caller").toString(), "FormAdminReportInfo");
    EXPECT_EQ(pick.value("Part").toString(), "item");
    EXPECT_EQ(pick.value("Format").toString(), "xls");
    EXPECT_EQ(pick.value("Target").value<QObject*>(), w);
    QMetaObject::invokeMethod(w, "TemplatePicked", Qt::DirectConnection, Q_ARG(QString, "item"), Q_ARG(QString, "xls"),
                              Q_ARG(QString, "Выписка"), Q_ARG(QString, "temp_x"));
    EXPECT_EQ(w->TemplateText(5), "Выписка");
    EXPECT_EQ(w->Model().Mask.ItemExcelSheet, "temp_x");
    Windows().Register(winname::kAdminBrowser, nullptr);
    w->ShowPage(6);
    EXPECT_EQ(w->StatusTitleText(), "Списк полей для таблицы");
    EXPECT_EQ(w->StatusInfoText(), QStringLiteral("Поля 1:%1").arg(w->ColumnsEditor().List().Rows().rowCount()));
    w->ShowPage(7);
    EXPECT_EQ(w->StatusTitleText(), "Списк полей для суммирования");
    w->ShowPage(0);
    EXPECT_TRUE(w->StatusTitleText().isEmpty());

    // Table: "Фон..." only for the text entries; a font chosen for the heading text redraws the sample.
    w->ShowPage(1);
    for (int e = 0; e < 7; ++e) {
        w->SelectLookEntry(e);
        EXPECT_EQ(w->FillEnabled(), e == 1 || e == 3 || e == 6) << e;
    }
    w->SelectLookEntry(3);
    w->PickFont = [](TLookFont& f) {
        f.Name = "Courier New";
        f.Size = 14;
        f.Bold = true;
        return true;
    };
    w->PickColor = [](int& c) {
        c = 0x00FF00;
        return true;
    };
    w->FontClick();
    w->FillClick();
    EXPECT_EQ(w->Model().Define.SriftTitle, "Courier New");
    EXPECT_EQ(w->Model().Define.ColorTF, 0x00FF00);
    EXPECT_EQ(w->Preview().Style(0).fontName, "Courier New");
    QTextTable* sample = w->Preview().Tables().front();
    EXPECT_EQ(richdoc::CellProperty(sample, 0, 0, richdoc::CellColor).toInt(), 0x00FF00);
    w->ClickNumberColumns();
    EXPECT_EQ(w->Preview().Tables().front()->rows(), 5);
    Grab(w, "report-designer-look.png");
}


// The shipped list of charges and payments: a column added on Columns and saved; its report, run from the report
// dialog, prints the new column's title.
TEST_F(ReportDesigner, ColumnAddedToTheShippedListIsPrintedByItsReport) {
    const QString before = Value("select `items` from `reports` where `alias`='accruals'");
    const QString dialog = Value("select `dialog1` from `reports` where `alias`='accruals'");
    TFormAdminReportInfo* w = Open("accruals", "e");
    ASSERT_TRUE(w);
    w->ShowPage(6);
    const int count = w->ColumnsEditor().List().Rows().rowCount();
    w->ColumnsEditor().SelectRow(count - 1);
    w->ColumnsEditor().AddColumn();
    EXPECT_EQ(w->ColumnsEditor().List().Rows().rowCount(), count + 1);
    EXPECT_EQ(w->ColumnsEditor().List().Rows().Text(w->ColumnsEditor().CurrentRow()), "New-1");
    EXPECT_EQ(w->StatusInfoText(), QStringLiteral("Поля %1:%1").arg(count + 1));
    w->ColumnsEditor().TypeName("Площадь");
    EXPECT_EQ(w->ColumnsEditor().List().Rows().Text(w->ColumnsEditor().CurrentRow()), "Площадь");
    w->ColumnsEditor().SetFormula("ALLTRIM(STR(accounts.space_total, 8, 2))");
    // Type D shows width 8 and decimals 0; leaving another field without visiting the width keeps the stored one.
    const int storedLen = w->Model().Columns.Current()->Len;
    w->ColumnsEditor().ChooseType(2);
    auto fields = w->ColumnsEditor().Shown();
    EXPECT_EQ(fields.Width, 8);
    EXPECT_EQ(fields.Decimals, 0);
    EXPECT_EQ(fields.FormatCount, 16);
    w->ColumnsEditor().ClickSort();
    EXPECT_EQ(w->Model().Columns.Current()->Len, storedLen);
    EXPECT_EQ(w->Model().Columns.Current()->Type, "D");
    // Type G: the single output "Гипертекст номер" whose number goes to Number.
    w->ColumnsEditor().ChooseType(4);
    fields = w->ColumnsEditor().Shown();
    EXPECT_EQ(fields.OutputCount, 1);
    EXPECT_FALSE(fields.WidthEnabled);
    EXPECT_TRUE(fields.NumberEnabled);
    w->ColumnsEditor().LeaveNumber(2);
    EXPECT_EQ(w->Model().Columns.Current()->Number, 2);
    EXPECT_EQ(w->Model().Columns.Current()->NumberTable, 0);
    // Results: width 5 and decimals 4 give 3 when the decimals are left, width 1 gives 0.
    w->ShowPage(7);
    w->ResultsEditor().AddColumn();
    ASSERT_EQ(w->ResultsEditor().List().Rows().rowCount(), 1);
    EXPECT_EQ(w->ResultsEditor().Shown().TypeCount, 4);
    for (auto [width, dec, expected] : {std::tuple(5, 4, 3), std::tuple(1, 0, 0), std::tuple(10, 2, 2)}) {
        w->ResultsEditor().LeaveWidth(width);
        w->ResultsEditor().LeaveDecimals(dec);
        EXPECT_EQ(w->Model().Results.Current()->Dec, expected) << width << "/" << dec;
        EXPECT_EQ(w->ResultsEditor().Shown().Decimals, expected);
    }
    w->ResultsEditor().DeleteColumn();
    EXPECT_EQ(w->ResultsEditor().List().Rows().rowCount(), 0);
    w->ShowPage(6);
    // Type C: width 10, decimals 0 and disabled, one output choice for each of three; the width reaches the column
    // when it is left.
    w->ColumnsEditor().ChooseType(1);
    fields = w->ColumnsEditor().Shown();
    EXPECT_EQ(fields.Width, 10);
    EXPECT_FALSE(fields.DecimalsEnabled);
    EXPECT_EQ(fields.OutputCount, 3);
    w->ColumnsEditor().LeaveWidth(fields.Width);
    Grab(w, "report-designer-column-added.png");
    w->PressOk();
    Settle();
    EXPECT_FALSE(IsOpen(w));
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join("|").toStdString();

    const QString items = Value("select `items` from `reports` where `alias`='accruals'");
    EXPECT_NE(items, before);
    EXPECT_TRUE(items.contains("Name=\"Площадь\", Type=\"C\", Len=\"10\"")) << items.toStdString();
    EXPECT_TRUE(items.contains("accounts.space_total"));
    EXPECT_TRUE(items.startsWith(before.left(before.indexOf("\r\n"))));  // the other columns stay
    EXPECT_EQ(Value("select `dialog1` from `reports` where `alias`='accruals'"), dialog);
    EXPECT_EQ(Value("select `author` from `reports` where `alias`='accruals'"), "7");

    // The report dialog runs the saved definition through the report runner.
    QStandardPaths::setTestModeEnabled(true);
    QDir(DatabaseWorkFolder()).removeRecursively();
    CreateWorkFolders();
    Sql({"insert into `houses` (`id`, `street`, `home`) values (1, 'ул. Лесная', 1)",
         "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `flat`, `space_total`) values "
         "(1, '0000000001', 'федоров', 1, 1, 45.5)"});
    dm.InitDbSet(QString(), false);
    TFormEditReport* run = OpenReportDialog("accruals");
    ASSERT_TRUE(run);
    std::unique_ptr<richdoc::Document> shown;
    run->Runner().ShowDocument = [&](const QString&, std::unique_ptr<richdoc::Document> doc, bool) {
        shown = std::move(doc);
    };
    run->Runner().Pump = nullptr;
    EXPECT_TRUE(run->RunReport()) << rec.Texts().join("|").toStdString();
    ASSERT_TRUE(shown) << rec.Texts().join("|").toStdString();
    const QString text = shown->Text().toPlainText();
    EXPECT_TRUE(text.contains("Площадь")) << text.toStdString();
    EXPECT_TRUE(text.contains("45.5")) << text.toStdString();
    delete run;
    Windows().Register("editor", nullptr);
    Windows().Register("editreport", nullptr);
    QDir(DatabaseWorkFolder()).removeRecursively();
}

// Copy: a new row under the transliterated name with "-1" (the name's own alias being taken), all texts and the
// parameter dialog copied, in the source's folder; a punctuated name keeps only what an alias may hold.
TEST_F(ReportDesigner, CopyInsertsANewRowWithAllTextsAndTheDialog) {
    Sql({"insert into `reports` (`parent`, `alias`, `name`, `idtable`, `type`, `mode`, `modeexec`, `parm`, `template`, "
         "`details`, `Procedures`, `OnActive`, `befor`, `formula`, `after`, `conditions`, `items`, `items_sum`, "
         "`dialog1`, `Interfaces`, `ico`, `is_template`) values (5, 'Chi_da_kasha', 'Чи да каша', 'accounts', "
         "'template', 'report', 'ByItem', 'Msg=\"a\", Name=\"p1\", Type=\"N\", Len=\"5\";', '', "
         "'Caption=\"x\",\\r\\nOrient=\"1\";', 'proc()', 'act()', 'b()', 'f()', 'a()', 'c()', "
         "'Name=\"a\", Type=\"N\", Len=\"10\";\\r\\n<Formula>\\r\\nx\\r\\n<\\\\Formula>\\r\\n', "
         "'Name=\"s\", Type=\"N\", Len=\"10\";\\r\\n<Formula>\\r\\n<\\\\Formula>\\r\\n', 'Dialog text', ',', 12, 0)"});
    const QString source = "select `parm`, `details`, `Procedures`, `OnActive`, `befor`, `formula`, `after`, "
                           "`conditions`, `items`, `items_sum`, `dialog1`, `type`, `mode`, `modeexec`, `ico`, "
                           "`parent`, `idtable` from `reports` where `alias`=";
    const auto row = [&](const QString& alias) {
        QStringList out;
        auto ds = db.Conn().Open(source + "'" + alias + "'");
        for (int i = 0; i < 17 && !ds->IsEmpty(); ++i) out << ds->AsString(i);
        db.Conn().Commit();
        return out;
    };
    TFormAdminReportInfo* w = Open("Chi_da_kasha", "c");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->KindEnabled());
    EXPECT_TRUE(w->MonthShown());  // a template is run month by month when asked
    EXPECT_FALSE(w->PageShown(1));
    EXPECT_FALSE(w->NumberSheetsEnabled());
    EXPECT_FALSE(w->FormDialogEnabled());
    EXPECT_EQ(w->AliasText(), "");
    EXPECT_EQ(w->LogicTabText(2), "1");  // by item: the cycle tabs are numbered
    w->PressOk();
    Settle();
    EXPECT_FALSE(IsOpen(w)) << rec.Texts().join("|").toStdString();
    QStringList copied = row("Chi_da_kasha-1");
    QStringList expected = row("Chi_da_kasha");
    // The header gains the procedure library checked by default.
    ASSERT_EQ(copied.size(), 17);
    EXPECT_TRUE(copied[1].contains("Procedures=\"1,\"")) << copied[1].toStdString();
    copied.removeAt(1);
    expected.removeAt(1);
    EXPECT_EQ(copied, expected);

    // A new report from nothing: a name with punctuation gives an alias of Latin letters, digits, "_" and "-".
    w = Open("", "n", 3);
    ASSERT_TRUE(w);
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join("|").toStdString();
    w->TypeName("Отчёт №5 (итоги)/2026.");
    w->ChooseKind(0);
    w->PressOk();
    Settle();
    EXPECT_EQ(Value("select `alias` from `reports` where `name`='Отчёт №5 (итоги)/2026.'"), "Otchyet_5_itogi2026");
    EXPECT_EQ(Value("select concat(`parent`, ' ', `type`, ' ', `modeexec`, ' ', `Interfaces`) from `reports` "
                    "where `name`='Отчёт №5 (итоги)/2026.'"),
              "3 list ByCycle ,");
}

// A refused save: the message with the server's text, the window open with what was entered, the row unchanged.
// A missing row in edit mode: the message on opening and on OK, and nothing written.
TEST_F(ReportDesigner, FailedSaveKeepsTheWindowAndAMissingRowWritesNothing) {
    const QString before = Value("select concat(`name`, `items`) from `reports` where `alias`='accruals'");
    FailWrites("reports", "update");
    TFormAdminReportInfo* w = Open("accruals", "e");
    ASSERT_TRUE(w);
    w->TypeName("Другое имя");
    w->ShowPage(6);
    w->ColumnsEditor().AddColumn();
    EXPECT_FALSE(w->SaveClick());
    Settle();
    EXPECT_TRUE(IsOpen(w));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("\"Reports\"!!!")) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains("forced failure"));
    EXPECT_EQ(w->NameText(), "Другое имя");
    EXPECT_TRUE(w->Model().Columns.Names().contains("New-1"));
    EXPECT_EQ(Value("select concat(`name`, `items`) from `reports` where `alias`='accruals'"), before);
    Grab(w, "report-designer-refused.png");
    w->PressClose();
    Settle();

    rec.Clear();
    const int rows = Count("select count(*) from `reports`");
    const QString changed = Value("select max(`date_upd`) from `reports`");
    w = Open("nosuch", "e");
    ASSERT_TRUE(w);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("\"nosuch\"!!!"));
    w->TypeName("Новый отчет");
    EXPECT_FALSE(w->SaveClick());
    EXPECT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(IsOpen(w));
    EXPECT_EQ(Count("select count(*) from `reports`"), rows);
    EXPECT_EQ(Value("select max(`date_upd`) from `reports`"), changed);
}

// A report needs a name that fits `reports`.`name`: blanks keep OK disabled and are refused by a save, a paste past
// the column is refused by the field's name; nothing is written.
TEST_F(ReportDesigner, ABlankNameOrANamePastItsColumnIsRefused) {
    const QString before = Value("select concat(`name`, `date_upd`) from `reports` where `alias`='accruals'");
    const int rows = Count("select count(*) from `reports`");
    const QString caption = CapName.isEmpty() ? form.GetLangItem("Name") : CapName;
    for (const char* mode : {"e", "c"}) {
        SCOPED_TRACE(mode);
        TFormAdminReportInfo* w = Open("accruals", mode);
        ASSERT_TRUE(w);
        w->TypeName("   ");
        EXPECT_FALSE(w->OkEnabled());
        rec.Clear();
        EXPECT_FALSE(w->SaveClick());
        EXPECT_EQ(rec.Texts(), QStringList{"Не заполнено поле \"" + caption + "\""});
        w->TypeName(QString(10000, u'о'));
        rec.Clear();
        EXPECT_FALSE(w->SaveClick());
        EXPECT_EQ(rec.Texts(), QStringList{"Поле \"" + caption + "\" вмещает не больше 255 символов"});
        EXPECT_EQ(w->NameText().size(), 10000);
        EXPECT_TRUE(IsOpen(w));
        EXPECT_EQ(Value("select concat(`name`, `date_upd`) from `reports` where `alias`='accruals'"), before);
        EXPECT_EQ(Count("select count(*) from `reports`"), rows);
        w->TypeName(w->Model().Row.Name);
        w->PressClose();
        Settle();
    }
}

// FormDialog opens the form designer on this report's dialog; the open command lists the reports that are no
// register layouts and opens the chosen one.
TEST_F(ReportDesigner, FormDialogAndTheOpenCommand) {
    QVariantMap designer;
    Windows().Register(winname::kFormDesigner, [&](const QVariantMap& args) {
        designer = args;
        return true;
    });
    TFormAdminReportInfo* w = Open("accruals", "e");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->FormDialogClick());
    EXPECT_EQ(designer.value("Kind").toString(), "report");
    EXPECT_EQ(designer.value("Alias").toString(), "accruals");
    EXPECT_EQ(designer.value("Table").toString(), "accounts");
    EXPECT_EQ(designer.value("Mode").toString(), "e");
    EXPECT_EQ(designer.value("Caption").toString(), w->windowTitle());
    w->PressClose();
    Settle();

    // The form designer itself opens on the report's dialog.
    designers::Register(Windows(), dm);
    w = Open("accruals", "e");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->FormDialogClick()) << rec.Texts().join("|").toStdString();
    auto* formDesigner = Opened<TFormAdminForm>();
    ASSERT_TRUE(formDesigner);
    EXPECT_TRUE(formDesigner->Model().IsReport());
    EXPECT_EQ(formDesigner->Model().Alias(), "accruals");
    EXPECT_EQ(formDesigner->Model().StoredText(), Value("select `dialog1` from `reports` where `alias`='accruals'"));
    Grab(formDesigner, "report-designer-form-dialog.png");
    formDesigner->CloseWindow();
    w->CloseWindow();
    Settle();

    Sql({"insert into `reports` (`alias`, `name`, `is_template`) values ('layout1', 'Макет реестра', 1)"});
    QStringList listed;
    QTimer::singleShot(0, [&listed] {
        auto* dialog = qobject_cast<TDesignerOpenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        listed = dialog->Rows().Texts(0);
        dialog->SelectRow(int(listed.indexOf("Ведомость начислений и оплат")));
        Grab(dialog, "report-designer-open.png");
        Control<QPushButton>(dialog, "openButton")->click();
    });
    EXPECT_TRUE(Windows().Open(winname::kOpenReportDefs));
    EXPECT_TRUE(listed.contains("Ведомость начислений и оплат"));
    EXPECT_FALSE(listed.contains("Макет реестра"));
    auto* opened = Opened<TFormAdminReportInfo>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Model().Alias, "accruals");
    EXPECT_TRUE(opened->Model().IsEdit());

    opened->CloseWindow();
    Settle();

    // Новый starts from the chosen report: its texts, a new row on OK.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TDesignerOpenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->SelectRow(int(dialog->Rows().Texts(0).indexOf("Ведомость начислений и оплат")));
        Control<QPushButton>(dialog, "newButton")->click();
    });
    EXPECT_TRUE(Windows().Open(winname::kOpenReportDefs));
    opened = Opened<TFormAdminReportInfo>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Model().Mode, editor::TRecordMode::New);
    EXPECT_EQ(opened->NameText(), "Ведомость начислений и оплат");
    EXPECT_EQ(opened->Model().Columns.Items.size(), 7);
    EXPECT_TRUE(opened->SaveClick());
    EXPECT_EQ(Count("select count(*) from `reports` r join `reports` s on s.`alias`='accruals' "
                    "where r.`alias`<>'accruals' and r.`name`=s.`name` and r.`items`=s.`items` "
                    "and r.`dialog1`=s.`dialog1` and r.`formula`=s.`formula`"),
              1);
    EXPECT_TRUE(opened->Model().Alias.startsWith("Vedomost")) << opened->Model().Alias.toStdString();

    // A user above level 1 is refused.
    SetAuthorLevel(dm, 2);
    rec.Clear();
    EXPECT_FALSE(Windows().Open(winname::kReportDesigner, {{"Alias", "accruals"}, {"Mode", "e"}}));
    EXPECT_EQ(rec.boxes.size(), 1u);
}

}  // namespace

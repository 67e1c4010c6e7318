// The exchange workbook: cell texts as the exchange reads them, writing every value kind into a template copy and
// saving it (the template untouched, the parts not written byte for byte the same), sheet names compared exactly,
// and the failures of the workbook layer turned into messages.
#include "exchange/exchange_workbook.h"
#include "platform/xlsx/package.h"
#include "support/exchange_books.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace exchange;
using testing_support::StandardTemplateBook;
using testing_support::WriteBook;

namespace {

// A file that can't be opened reads as an empty array, just like an empty file, so equal results
// mean something only for files the test has already written.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets three members and leaves the others, such as the formula, at their defaults.
xlsx::CellValue Value(xlsx::CellKind kind, double number = 0, const QString& text = QString()) {
    xlsx::CellValue v;
    v.kind = kind;
    v.number = number;
    v.text = text;
    return v;
}

}  // namespace

TEST(ExchangeCellText, EachKindReadsAsTheExchangeComparesIt) {
    using K = xlsx::CellKind;
    // The separator shows only where the number has a fraction: 12.5 gives "12,5" or "12.5", while
    // 123 and -7 come out as whole numbers. Serial 46086 is 05.03.2026 and 46086.75 is 18:00 on
    // the same day, so both rows expect one date. An error cell gives an empty text even though it
    // carries "#N/A".
    const struct {
        xlsx::CellValue value;
        QChar separator;
        const char* expected;
    } cases[] = {
        {Value(K::Text, 0, QStringLiteral("  12 кв. ")), ',', "12 кв."},
        {Value(K::Number, 123), ',', "123"},           // never "123.0"
        {Value(K::Number, -7), '.', "-7"},
        {Value(K::Number, 12.5), ',', "12,5"},
        {Value(K::Number, 12.5), '.', "12.5"},
        {Value(K::Number, 0.1), ',', "0,1"},           // shortest exact form
        {Value(K::Date, 46086), ',', "05.03.2026"},
        {Value(K::Date, 46086.75), ',', "05.03.2026"},  // the time is dropped
        {Value(K::Error, 0, QStringLiteral("#N/A")), ',', ""},
        {Value(K::Empty), ',', ""},
    };
    // The expected text is also the failure message, to tell which row failed. It is decoded as
    // UTF-8 because the table holds plain char literals, some with Cyrillic.
    for (const auto& c : cases)
        EXPECT_EQ(CellText(c.value, c.separator), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ExchangeCellText, SeparatorSettingAndFixedTexts) {
    // Without a setting the separator is a comma, and the unsupported ";" falls back to the comma
    // as well.
    EXPECT_EQ(DecimalSeparator({}), QLatin1Char(','));
    EXPECT_EQ(DecimalSeparator({{QString::fromLatin1(kDecimalSeparatorKey), QStringLiteral(".")}}), QLatin1Char('.'));
    EXPECT_EQ(DecimalSeparator({{QString::fromLatin1(kDecimalSeparatorKey), QStringLiteral(";")}}), QLatin1Char(','));
    // FixedText pads with zeros up to the digits asked for, so 54.3 with 4 digits ends in "3000";
    // CellText gives the shortest form instead.
    EXPECT_EQ(FixedText(54.3, 4, QLatin1Char(',')), QStringLiteral("54,3000"));
    EXPECT_EQ(FixedText(54.3, 4, QLatin1Char('.')), QStringLiteral("54.3000"));
    // NumberFormatCode takes no separator: in a format code the comma groups and the point starts
    // the decimals, whatever the exchange setting says.
    EXPECT_EQ(NumberFormatCode(0), QStringLiteral("#,##0"));
    EXPECT_EQ(NumberFormatCode(2), QStringLiteral("#,##0.00"));
    // The suffix goes between the base name and the extension. The folder is passed with its
    // closing slash, which WithSlash adds where it is absent.
    EXPECT_EQ(OutputFileName(QStringLiteral("/out/"), QStringLiteral("ПД.xlsx"), QStringLiteral("KR")),
              QStringLiteral("/out/ПД_KR.xlsx"));
    EXPECT_EQ(WithSlash(QStringLiteral("/out")), QStringLiteral("/out/"));
}

// The parameter goes to StandardTemplateBook and selects how the template keeps its strings. gtest
// builds a new fixture for each run, so the template and the output lie in a fresh folder that
// QTemporaryDir removes afterwards.
class ExchangeWorkbookTest : public ::testing::TestWithParam<bool> {
protected:
    QTemporaryDir dir;
    QString Template() const { return dir.filePath(QStringLiteral("template.xlsx")); }
    QString Output() const { return dir.filePath(QStringLiteral("out.xlsx")); }
};

TEST_P(ExchangeWorkbookTest, WritesEveryKindAndKeepsTheTemplateAndTheUntouchedParts) {
    WriteBook(StandardTemplateBook(GetParam()), Template());
    // Taken before the book is opened, so the comparison after SaveAs covers opening, editing and
    // saving.
    const QByteArray templateBytes = FileBytes(Template());
    QString error;
    auto book = ExchangeWorkbook::Open(Template(), QLatin1Char(','), error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->SheetCount(), 2);
    xlsx::Worksheet* sheet = book->Sheet(0);
    ASSERT_TRUE(sheet);
    // These reads come before any write and use the separator given to Open: F2 holds 1.5 and
    // reads as "1,5".
    EXPECT_EQ(book->Text(*sheet, QStringLiteral("B2")), QStringLiteral("Площадь"));
    EXPECT_EQ(book->Text(*sheet, QStringLiteral("F2")), QStringLiteral("1,5"));
    EXPECT_EQ(book->Text(*sheet, QStringLiteral("H2")), QStringLiteral("Внимание: заполнять с 3 строки"));

    book->SetText(*sheet, QStringLiteral("A3"), QStringLiteral("ЛЕСНАЯ 7а"));
    book->SetNumber(*sheet, QStringLiteral("B3"), 54.3);
    book->SetText(*sheet, QStringLiteral("C3"), QStringLiteral("МКД"));
    book->SetDate(*sheet, QStringLiteral("D3"), 46086);
    // With 4 digits 12.5 becomes the text "12,5000"; as a text cell it keeps its comma and its
    // zeros.
    book->SetNumberAsText(*sheet, QStringLiteral("E3"), 12.5, 4);
    book->SetNumber(*sheet, QStringLiteral("A4"), 100);
    ASSERT_TRUE(book->SaveAs(Output(), error)) << error.toStdString();
    EXPECT_EQ(FileBytes(Template()), templateBytes);

    // The output is read back through the lower xlsx layer, so the checks see what is in the file
    // and not what the edited book still has in memory.
    auto back = xlsx::Workbook::Open(Output());
    xlsx::Worksheet* s = back->Sheet(0);
    EXPECT_EQ(s->Value(QStringLiteral("A3")).kind, xlsx::CellKind::Text);
    EXPECT_EQ(s->Value(QStringLiteral("B3")).kind, xlsx::CellKind::Number);
    EXPECT_EQ(s->Value(QStringLiteral("D3")).kind, xlsx::CellKind::Date);
    EXPECT_EQ(s->Value(QStringLiteral("E3")).kind, xlsx::CellKind::Text);
    EXPECT_EQ(s->Value(QStringLiteral("E3")).text, QStringLiteral("12,5000"));
    EXPECT_EQ(CellText(s->Value(QStringLiteral("A4")), QLatin1Char(',')), QStringLiteral("100"));
    // Row and column are counted from zero here, so (2, 3) is D3, the cell that SetDate wrote.
    EXPECT_EQ(s->NumberFormat(2, 3), kDateFormatCode);
    // The stand-ins of a real template survive: the merged header, the pre-formatted rows, the formula, the rich
    // text, the hidden sheet and its defined name.
    ASSERT_EQ(s->Merges().size(), 1u);
    EXPECT_EQ(s->Merges()[0].lastColumn, 2);
    // (9, 0) is A10, which the test never writes, and (2, 4) is E3, which got a text above. Both
    // must still share one style other than the default 0, so writing a value may not replace the
    // style of its cell.
    EXPECT_EQ(s->CellStyle(9, 0), s->CellStyle(2, 4));
    EXPECT_NE(s->CellStyle(9, 0), 0);
    EXPECT_EQ(s->Value(QStringLiteral("G2")).formula, QStringLiteral("F2*2"));
    EXPECT_EQ(s->RichText(1, 7).size(), 2u);
    EXPECT_TRUE(back->IsHidden(1));
    EXPECT_EQ(back->DefinedName(QStringLiteral("Kinds")), QStringLiteral("'Справочник'!$A$1:$A$2"));

    xlsx::Package before, after;
    before.Open(Template());
    after.Open(Output());
    // The first sheet can't be compared like this because the writes change it; the second sheet
    // and the package relationships must pass through byte for byte.
    for (const char* part : {"xl/worksheets/sheet2.xml", "_rels/.rels"})
        EXPECT_EQ(before.Read(part), after.Read(part)) << part;
    if (!GetParam()) EXPECT_TRUE(after.Exists("xl/sharedStrings.xml"));
}

TEST_P(ExchangeWorkbookTest, LibreOfficeReadsTheWrittenTexts) {
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    WriteBook(StandardTemplateBook(GetParam()), Template());
    QString error;
    auto book = ExchangeWorkbook::Open(Template(), QLatin1Char(','), error);
    ASSERT_TRUE(book);
    xlsx::Worksheet* sheet = book->Sheet(0);
    book->SetText(*sheet, QStringLiteral("A3"), QStringLiteral("ЛЕСНАЯ 7а"));
    book->SetNumber(*sheet, QStringLiteral("B3"), 7);
    book->SetDate(*sheet, QStringLiteral("D3"), 46086);
    book->SetNumberAsText(*sheet, QStringLiteral("E3"), 12.5, 1);
    ASSERT_TRUE(book->SaveAs(Output(), error)) << error.toStdString();
    // In the filter options 44 is the comma between fields, 34 the double quote around texts and
    // 76 the UTF-8 encoding, which is why the result is decoded as UTF-8 below.
    const QString csv = xlsx::ConvertWithLibreOffice(
        Output(), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
        dir.filePath(QStringLiteral("csv")));
    const QString text = QString::fromUtf8(FileBytes(csv));
    // This is row 3: C3 was not written and leaves two commas in a row, and the text "12,5" is
    // quoted because it contains the field separator.
    EXPECT_TRUE(text.contains(QStringLiteral("ЛЕСНАЯ 7а,7,,05.03.2026,\"12,5\""))) << text.toStdString();
}

// Bool() runs each TEST_P above twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(SharedAndInlineStrings, ExchangeWorkbookTest, ::testing::Bool());

TEST(ExchangeWorkbookSheets, NamesCompareExactlyAfterTrimming) {
    QTemporaryDir dir;
    auto desc = StandardTemplateBook();
    // The spaces are in the file's own sheet name, so the lookup below passes only if that side is
    // trimmed.
    desc.sheets[0].name = QStringLiteral(" Данные ");
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    WriteBook(desc, path);
    QString error;
    auto book = ExchangeWorkbook::Open(path, QLatin1Char(','), error);
    ASSERT_TRUE(book);
    // The pointers themselves are compared: a lookup by name must give the same worksheet object
    // as the lookup by index. Index 1 is the hidden sheet, which is found too, while a difference
    // in case or an index past the end gives null.
    EXPECT_EQ(book->SheetNamed(QStringLiteral("Данные")), book->Sheet(0));
    EXPECT_EQ(book->SheetNamed(QStringLiteral("Справочник")), book->Sheet(1));
    EXPECT_EQ(book->SheetNamed(QStringLiteral("данные")), nullptr);
    EXPECT_EQ(book->Sheet(2), nullptr);
}

TEST(ExchangeWorkbookFailures, UnreadableTemplatesAndFailedSavesGiveMessages) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(ExchangeWorkbook::Open(dir.filePath(QStringLiteral("missing.xlsx")), QLatin1Char(','), error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.xlsx"))) << error.toStdString();

    // This file exists and has the right extension, so opening fails on its content and not on a
    // missing path.
    const QString fake = dir.filePath(QStringLiteral("text.xlsx"));
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook\n");
    f.close();
    EXPECT_FALSE(ExchangeWorkbook::Open(fake, QLatin1Char(','), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось открыть шаблон"))) << error.toStdString();

    const QString tpl = dir.filePath(QStringLiteral("t.xlsx"));
    WriteBook(StandardTemplateBook(), tpl);
    auto book = ExchangeWorkbook::Open(tpl, QLatin1Char(','), error);
    ASSERT_TRUE(book);
    // SaveAs is expected to fail on missing folders, not to create them, so the path needs parents
    // that don't exist.
    const QString target = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
    EXPECT_FALSE(book->SaveAs(target, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось сохранить файл"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

// The OOXML workbook engine: references, reading every kind of cell, filling templates with their other parts
// kept as they were, formatting, page set-up, comments, pictures and links, and LibreOffice reading our output.
#include "platform/read_limits.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <pugixml.hpp>

using namespace xlsx;

namespace {

// Declares the five spreadsheet parts, the calculation chain and the core properties. The
// calcChain override matters to the filling test, which expects it to disappear together with the
// part it names.
const char* const kTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/><Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/></Types>)";

// Paths in here are relative to the package root, so the workbook part is found as
// xl/workbook.xml. Both writers below use this same text.
const char* const kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/></Relationships>)";

// This part is outside the set a fill may rewrite, so it has to come back byte for byte, the three
// spaces inside the creator's name included.
const char* const kCore =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>Template   author</dc:creator></cp:coreProperties>)";

// Sheet 1 "Данные" visible, sheet 2 "Lists" hidden and feeding a validation through the name "Choices".
const char* const kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr/><bookViews><workbookView/></bookViews><sheets><sheet name="Данные" sheetId="1" r:id="rId1"/><sheet name="Lists" sheetId="2" state="hidden" r:id="rId2"/></sheets><definedNames><definedName name="Choices">Lists!$A$1:$A$3</definedName></definedNames><calcPr calcId="191029"/></workbook>)";

// The ids rId1 and rId2 are the ones the sheet elements of kWorkbook refer to, so the two texts
// must be changed together. Targets are relative to xl/. The rId5 entry has to go when the
// calculation chain is dropped.
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>)";

// xf 1: custom format 164 "0.000"; xf 2: built-in date 14; xf 3: bold font 1.
const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

// 0: a rich text of two runs; 1..3: the list of choices; 4: a header.
const char* const kStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="5" uniqueCount="5"><si><r><rPr><b/></rPr><t xml:space="preserve">Итого </t></r><r><t>за месяц</t></r></si><si><t>один</t></si><si><t>два</t></si><si><t>три</t></si><si><t>Заголовок</t></si></sst>)";

// One cell for each case the tests need. A1 and A2 point into kStrings (items 4 and 0), and B2 and
// A3 differ from plain numbers just by their styles 1 and 2. Row 4 carries style 3 itself, so a
// cell added to it has something to inherit. C5 holds a formula with its stored result 8. The
// dimension says A1:C6 although row 6 has no cells, which tells a used range counted from cells
// from one copied out of this attribute.
const char* const kSheet1 =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:C6"/><sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight="15"/><cols><col min="1" max="3" width="20" customWidth="1"/></cols><sheetData><row r="1"><c r="A1" t="s"><v>4</v></c></row><row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" s="1"><v>3.14159</v></c></row><row r="3"><c r="A3" s="2"><v>45292</v></c><c r="B3" t="b"><v>1</v></c><c r="C3" t="e"><v>#DIV/0!</v></c></row><row r="4" s="3" customFormat="1"><c r="A4" s="3"><v>1</v></c></row><row r="5"><c r="A5"><v>4</v></c><c r="C5"><f>A5*2</f><v>8</v></c></row></sheetData><mergeCells count="1"><mergeCell ref="A1:C1"/></mergeCells><conditionalFormatting sqref="B2:B10"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>100</formula></cfRule></conditionalFormatting><dataValidations count="1"><dataValidation type="list" allowBlank="1" sqref="B6"><formula1>Choices</formula1></dataValidation></dataValidations><pageMargins left="0.5" right="0.5" top="0.75" bottom="0.75" header="0.3" footer="0.3"/><pageSetup paperSize="9" orientation="landscape"/></worksheet>)";

// The cells hold items 1 to 3 of kStrings, so anything that renumbers the shared strings would
// change what this sheet shows while its own bytes stay the same.
const char* const kSheet2 =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:A3"/><sheetData><row r="1"><c r="A1" t="s"><v>1</v></c></row><row r="2"><c r="A2" t="s"><v>2</v></c></row><row r="3"><c r="A3" t="s"><v>3</v></c></row></sheetData></worksheet>)";

// Lists C5, the one formula cell of kSheet1. Once that formula is overwritten the chain has no
// entry left that is true.
const char* const kCalcChain =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C5" i="1"/></calcChain>)";

// Builds the template from the constants above. A test may pass its own first sheet; the other
// parts stay, so such a sheet can still use shared strings 0 to 4 and styles 0 to 3, and it sits
// beside the hidden second sheet and the name "Choices".
void WriteTemplate(const QString& path, const char* sheet1 = kSheet1) {
  Package p;
  p.Write("[Content_Types].xml", kTypes);
  p.Write("_rels/.rels", kRootRels);
  p.Write("docProps/core.xml", kCore);
  p.Write("xl/workbook.xml", kWorkbook);
  p.Write("xl/_rels/workbook.xml.rels", kWorkbookRels);
  p.Write("xl/styles.xml", kStyles);
  p.Write("xl/sharedStrings.xml", kStrings);
  p.Write("xl/worksheets/sheet1.xml", sheet1);
  p.Write("xl/worksheets/sheet2.xml", kSheet2);
  p.Write("xl/calcChain.xml", kCalcChain);
  p.Save(path);
}

// Inline strings only, no shared-string table, the 1904 date system.
void WriteInlineWorkbook(const QString& path) {
  // Starts from an empty package and leaves out the shared strings, the calculation chain and the
  // second sheet, so a reader has to manage with the parts that are there.
  Package p;
  p.Write("[Content_Types].xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)");
  p.Write("_rels/.rels", kRootRels);
  p.Write("xl/workbook.xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/><sheets><sheet name="Inline" sheetId="1" r:id="rId1"/></sheets></workbook>)");
  // The sheet's target is absolute, with a leading slash, while the styles target is relative to
  // xl/. Both forms are allowed in a package and both must resolve to a part under xl/.
  p.Write("xl/_rels/workbook.xml.rels",
          R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
  p.Write("xl/styles.xml", kStyles);
  // A2 holds 0 with the date style, which is 1 January 1904 here. Rows 3 to 11 are left out and
  // AD12 stands alone in its row, so positions must come from the references and not from counting
  // elements.
  p.Write("xl/worksheets/sheet1.xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">  с пробелами  </t></is></c><c r="B1" t="inlineStr"><is><r><t>жир</t></r><r><t>ный</t></r></is></c></row><row r="2"><c r="A2" s="2"><v>0</v></c></row><row r="12"><c r="AD12"><v>7</v></c></row></sheetData></worksheet>)");
  p.Save(path);
}

// Hashes the whole content, so two equal results mean that the file was not changed in between.
QByteArray FileHash(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives an empty string for a part that is not in the package, which lets a test check absence
// with empty() and needs no exception for it.
std::string Part(const QString& file, const std::string& part) {
  Package p;
  p.Open(file);
  return p.Exists(part) ? p.Read(part) : std::string();
}

// The node returned is a handle into the tree owned by doc, so the caller declares the document
// first and keeps it alive as long as the node is used. The XML text itself may be a temporary,
// because load_string works on its own copy.
pugi::xml_node ParsedRoot(pugi::xml_document& doc, const std::string& xml) {
  doc.load_string(xml.c_str());
  return doc.document_element();
}

// GoogleTest makes a new fixture object for each test, so each one starts with an empty folder of
// its own, and QTemporaryDir removes that folder with its files when the fixture is destroyed.
// Path only joins names and creates nothing.
class XlsxTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

// Rows and columns are counted from 0 in code and from 1 in references. Column letters form a
// base-26 number without a zero digit: AD is 1*26 + 4 = 30, so index 29; ZZ is 26*26 + 26 = 702,
// so index 701, and AAA follows at 702. XFD1048576 is the last cell of the format: 24*676 + 6*26 +
// 4 = 16384 columns.
TEST(XlsxReferences, ColumnsAndCellsBothWays) {
  const struct {
    int row, column;
    const char* ref;
  } cases[] = {{0, 0, "A1"}, {11, 29, "AD12"}, {0, 25, "Z1"}, {0, 26, "AA1"}, {99, 701, "ZZ100"},
               {0, 702, "AAA1"}, {1048575, 16383, "XFD1048576"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CellReference(c.row, c.column), c.ref);
    // Starting from -1, which is no valid index, shows up a parse that reports success without
    // setting its results.
    int row = -1, column = -1;
    ASSERT_TRUE(ParseCellReference(c.ref, row, column)) << c.ref;
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
  // Absolute marks and small letters are accepted on reading, while the reference built again is
  // in capitals and has no dollar signs.
  int row = 0, column = 0;
  EXPECT_TRUE(ParseCellReference("$ad$12", row, column));
  EXPECT_EQ(CellReference(row, column), "AD12");
  // In turn: nothing at all, no column, row 0, digits before letters, four letters, a minus sign,
  // and a range where a single cell is wanted. The results of a refused parse are not looked at.
  for (const char* bad : {"", "12", "A0", "1A", "ABCD1", "A-1", "A1:B2"}) EXPECT_FALSE(ParseCellReference(bad, row, column)) << bad;
}

// The text must be the fewest digits that read back as the same double. 1234567 has seven digits,
// which formatting to six would turn into 1.23457e+06, and a third needs sixteen threes. A whole
// number gets no decimal point, and very large or small values take an exponent of at least two
// digits.
TEST(XlsxNumbers, ShortestExactDigitsWithPoint) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"}, {5, "5"}, {-1234567, "-1234567"}, {1e20, "1e+20"}, {2.5e-7, "2.5e-07"}, {1.0 / 3, "0.3333333333333333"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(value), text);
}

// Checks first the template, where texts are shared and dates count from 1900, then the inline
// workbook, where texts sit in the cells and dates count from 1904.
TEST_F(XlsxTest, ReadsEveryKindOfCell) {
  WriteTemplate(Path("t.xlsx"));
  auto book = Workbook::Open(Path("t.xlsx"));
  Worksheet* sheet = book->Sheet(0);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->Value("A2").text, "Итого за месяц");  // rich runs joined
  EXPECT_EQ(sheet->Value("B2").kind, CellKind::Number);
  EXPECT_DOUBLE_EQ(sheet->Value("B2").number, 3.14159);
  // Indices 1, 1 are B2. Its style 1 leads to number format 164, whose code is written out in the
  // styles part.
  EXPECT_EQ(sheet->NumberFormat(1, 1), "0.000");
  // The file holds just the number 45292. It becomes a date because style 2 uses the built-in
  // format 14, so the kind depends on the style as well as on the cell.
  const CellValue date = sheet->Value("A3");
  EXPECT_EQ(date.kind, CellKind::Date);
  EXPECT_EQ(date.number, tdt::EncodeDate(2024, 1, 1));
  EXPECT_EQ(date.ToText(), "01.01.2024");
  EXPECT_EQ(sheet->Value("B3").kind, CellKind::Boolean);
  EXPECT_TRUE(sheet->Value("B3").boolean);
  EXPECT_EQ(sheet->Value("C3").kind, CellKind::Error);
  EXPECT_EQ(sheet->Value("C3").text, "#DIV/0!");
  // A formula cell has the kind of its stored result, here 8 as written in the file, and carries
  // the formula text beside it without an equals sign.
  EXPECT_EQ(sheet->Value("C5").kind, CellKind::Number);
  EXPECT_EQ(sheet->Value("C5").number, 8);
  EXPECT_EQ(sheet->Value("C5").formula, "A5*2");
  // D9 is nowhere in the file. Asking for such a cell gives an empty value and is no error.
  EXPECT_EQ(sheet->Value("D9").kind, CellKind::Empty);
  // The last row is index 4, row 5, although the sheet's dimension reaches row 6: the range
  // follows the cells that exist.
  const Range used = sheet->UsedRange();
  EXPECT_EQ(used.firstRow, 0);
  EXPECT_EQ(used.lastRow, 4);
  EXPECT_EQ(used.lastColumn, 2);

  WriteInlineWorkbook(Path("inline.xlsx"));
  auto inlineBook = Workbook::Open(Path("inline.xlsx"));
  Worksheet* in = inlineBook->Sheet(0);
  EXPECT_TRUE(inlineBook->Uses1904Dates());
  EXPECT_EQ(in->Value("A1").text, "  с пробелами  ");
  EXPECT_EQ(in->Value("B1").text, "жирный");
  // The number is on the same scale as EncodeDate whatever the workbook's date system, so callers
  // can compare dates from both kinds of file without asking for Uses1904Dates.
  EXPECT_EQ(in->Value("A2").number, tdt::EncodeDate(1904, 1, 1));  // day 0 of the 1904 system
  // Indices 11, 29 are AD12, the cell after the gap in rows and columns.
  EXPECT_EQ(in->Value(11, 29).number, 7);
}

// Positions count hidden sheets too, so index 1 is the hidden "Lists". An index past the end or an
// unknown name gives a null pointer and throws nothing, which is why callers must test the result.
TEST_F(XlsxTest, SheetsByNameAndTabPositionHiddenCounted) {
  WriteTemplate(Path("t.xlsx"));
  auto book = Workbook::Open(Path("t.xlsx"));
  EXPECT_EQ(book->SheetCount(), 2);
  EXPECT_EQ(book->Sheet(1)->Name(), "Lists");
  EXPECT_TRUE(book->IsHidden(1));
  EXPECT_FALSE(book->IsHidden(0));
  // Names match without regard to case, Cyrillic letters included. The comparison is of pointers,
  // so both ways of asking must also hand out the same Worksheet object.
  EXPECT_EQ(book->Sheet("данные"), book->Sheet(0));
  EXPECT_EQ(book->Sheet(2), nullptr);
  EXPECT_EQ(book->Sheet("Нет"), nullptr);
  EXPECT_EQ(book->Sheet(1)->Value("A3").text, "три");
  EXPECT_EQ(book->DefinedName("choices"), "Lists!$A$1:$A$3");
}

// Fills a template, saves it under another name and checks three things: that the source is
// unchanged, that parts outside the edit are the same bytes, and that the edited cells read back.
// The inner block ends the first workbook before the output is opened, so nothing is checked from
// its memory.
TEST_F(XlsxTest, FilledTemplateKeepsWhatItDidNotTouch) {
  const QString source = Path("template.xlsx"), target = Path("filled.xlsx");
  WriteTemplate(source);
  const QByteArray sourceHash = FileHash(source);
  {
    auto book = Workbook::Open(source);
    Worksheet* sheet = book->Sheet(0);
    sheet->SetText("B7", QStringLiteral("  два пробела  "));
    // The character 7 is not allowed in XML 1.0, so it has to be dropped on writing, while the tab
    // is allowed and stays. The space after \x07 also ends the escape; a letter from a to f there
    // would be taken into it.
    sheet->SetText(6, 2, QStringLiteral("bell\x07 and tab\t"));
    sheet->SetNumber("B5", 0.1);
    // Indices 4, 3 are D5, a new cell at the end of a row that already exists.
    sheet->SetNumber(4, 3, 123456789012.0);
    // A8 has no style of its own, so setting a date must also give it a date format. Without one
    // the cell would read back as a plain number.
    sheet->SetDate("A8", tdt::EncodeDate(2025, 3, 31));
    sheet->SetNumber(3, 1, 2);          // a new cell in a formatted row takes the row's style
    sheet->SetNumber("C5", 99);         // overwrites the formula
    sheet->SetText(9, 0, QStringLiteral("один"));  // reuses the shared string
    // A cell far from the others, which has to widen the sheet's stated dimension to AD12.
    sheet->SetNumber("AD12", 5);
    // Save returns the path it really wrote. Here that is the path asked for; a name ending in
    // .xls gives a different one.
    EXPECT_EQ(book->Save(target), target);
  }
  EXPECT_EQ(FileHash(source), sourceHash);

  Package before, after;
  before.Open(source);
  after.Open(target);
  // The parts an edit of this kind may change. Whatever else the source holds must come back byte
  // for byte, and a part added to the template later falls under that rule without any change
  // here.
  const std::set<std::string> rewritten = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                           "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "[Content_Types].xml"};
  for (const auto& part : before.Parts()) {
    // C5 was the only formula in the chain, so the part must be gone and not just shortened.
    if (part == "xl/calcChain.xml") {
      EXPECT_FALSE(after.Exists(part)) << "the calculation chain goes with the overwritten formula";
      continue;
    }
    ASSERT_TRUE(after.Exists(part)) << part;
    if (!rewritten.count(part)) {
      EXPECT_EQ(after.Read(part), before.Read(part)) << part;
    }
  }
  // Compared with the constant itself, which also rules out a change made while the template was
  // first written.
  EXPECT_EQ(after.Read("xl/worksheets/sheet2.xml"), kSheet2);
  // Although this part may be rewritten, nothing done here touches sheets, names or workbook
  // settings, so it has to stay exactly as it was.
  EXPECT_EQ(after.Read("xl/workbook.xml"), kWorkbook);
  // The relationship and the content type must go along with the part; left behind, they would
  // name something that the package no longer holds.
  EXPECT_EQ(after.Read("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
  EXPECT_EQ(after.Read("[Content_Types].xml").find("calcChain"), std::string::npos);

  pugi::xml_document doc;
  auto root = ParsedRoot(doc, after.Read("xl/worksheets/sheet1.xml"));
  // These elements stand beside the cell data in the sheet's XML. They show that the sheet was
  // edited in place and not written anew from its cells alone.
  for (const char* kept : {"mergeCells", "conditionalFormatting", "dataValidations", "cols", "pageSetup", "pageMargins"})
    EXPECT_TRUE(root.child(kept)) << kept;
  EXPECT_STREQ(root.child("sheetViews").child("sheetView").child("pane").attribute("state").value(), "frozen");
  EXPECT_STREQ(root.child("dimension").attribute("ref").value(), "A1:AD12");
  // The edits came in mixed order (rows 7, 5, 8, 4, 5, 10, 12), yet rows must stand in the file in
  // rising order. The strict comparison also catches a row written twice.
  int lastRow = 0;
  for (auto row : root.child("sheetData").children("row")) {
    EXPECT_GT(row.attribute("r").as_int(), lastRow);
    lastRow = row.attribute("r").as_int();
  }

  auto book = Workbook::Open(target);
  Worksheet* sheet = book->Sheet(0);
  // Nine cells that were set and two that were left alone (A2 and B3), checked after a fresh read
  // of the output. C7 shows the control character gone and the spaces around it kept.
  const struct {
    const char* ref;
    CellKind kind;
    const char* text;
  } cells[] = {{"B7", CellKind::Text, "  два пробела  "}, {"C7", CellKind::Text, "bell and tab\t"},
               {"B5", CellKind::Number, "0.1"},          {"D5", CellKind::Number, "123456789012"},
               {"A8", CellKind::Date, "31.03.2025"},     {"B4", CellKind::Number, "2"},
               {"C5", CellKind::Number, "99"},           {"A10", CellKind::Text, "один"},
               {"AD12", CellKind::Number, "5"},          {"A2", CellKind::Text, "Итого за месяц"},
               {"B3", CellKind::Boolean, "TRUE"}};
  for (const auto& c : cells) {
    const CellValue value = sheet->Value(c.ref);
    EXPECT_EQ(value.kind, c.kind) << c.ref;
    EXPECT_EQ(value.ToText(), QString::fromUtf8(c.text)) << c.ref;
  }
  // The value alone would not prove the overwrite: a formula left in place would be calculated
  // again by the next program and replace the 99.
  EXPECT_TRUE(sheet->Value("C5").formula.isEmpty());
  // B4 was created by the fill and got its bold font from style 3 of row 4.
  EXPECT_EQ(sheet->Font(3, 1).bold, true);
  EXPECT_EQ(sheet->NumberFormat(7, 0), "dd.mm.yyyy");
  // Reusing the shared text for A10 must leave the items in place, since this sheet finds its
  // texts by their position.
  EXPECT_EQ(book->Sheet(1)->Value("A1").text, "один");
  EXPECT_EQ(sheet->Merges().size(), 1u);
}

// Runs the same steps on a text from the shared strings and on an inline one, because the runs are
// stored in different places but must behave alike.
TEST_F(XlsxTest, RichTextRunsKeepTheirFonts) {
  const QString template_ = Path("t.xlsx"), inlineFile = Path("inline.xlsx");
  WriteTemplate(template_);
  WriteInlineWorkbook(inlineFile);
  for (const QString& file : {template_, inlineFile}) {
    auto book = Workbook::Open(file);
    Worksheet* s = book->Sheet(0);
    // A template's runs travel back unchanged around a replaced text.
    std::vector<TextRun> runs = book->Sheet(0)->RichText(file == template_ ? 1 : 0, 1);
    // The template is first asked for B2, a number, which has no runs at all; the real text is
    // then taken from A2. The inline file has its two runs in B1.
    if (file == template_) {
      ASSERT_EQ(runs.size(), 0u);  // B2 holds a number
      runs = s->RichText(1, 0);
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[0].text, "Итого ");
      EXPECT_EQ(runs[0].font.bold, true);
      // The second run of the shared text has no font properties in the file, and that is kept
      // apart from a run whose properties are merely the defaults.
      EXPECT_TRUE(runs[1].properties.empty());
    } else {
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[0].text + runs[1].text, "жирный");
    }
    // Only the text is replaced. The run keeps the properties it was read with, so its look should
    // not change.
    runs[1].text = QStringLiteral("за март");
    FontSpec red;
    red.color = 0xC00000;
    red.italic = true;
    // The new run has empty properties, so its colour and italics can come only from the FontSpec.
    // The two earlier runs carry what was read from the file.
    runs.push_back({QStringLiteral(" (итог)"), red, {}});
    s->SetRichText(5, 5, runs);
    // Both passes save under the same name, so the second one also replaces an existing file.
    book->Save(Path("rich.xlsx"));
    auto again = Workbook::Open(Path("rich.xlsx"));
    const auto back = again->Sheet(0)->RichText(5, 5);
    ASSERT_EQ(back.size(), 3u) << file;
    // Compared as stored, not as a FontSpec, so that a property which FontSpec does not express
    // would be missed here too if it were lost.
    EXPECT_EQ(back[0].properties, runs[0].properties);
    EXPECT_EQ(back[1].text, "за март");
    EXPECT_EQ(back[2].font.color, 0xC00000u);
    EXPECT_EQ(back[2].font.italic, true);
    // The plain value of a rich cell is the texts of its runs joined in order.
    EXPECT_EQ(again->Sheet(0)->Value(5, 5).text, back[0].text + "за март (итог)");
    // A1 is an ordinary text without runs and comes back as a single run, whereas a number gives
    // none.
    EXPECT_EQ(again->Sheet(0)->RichText(0, 0).size(), 1u);
  }
}

// A workbook without a shared-string table must not gain one through an edit: new texts go into
// the cells, as the others in that file do.
TEST_F(XlsxTest, InlineStringWorkbookTakesNewTextsInline) {
  WriteInlineWorkbook(Path("inline.xlsx"));
  auto book = Workbook::Open(Path("inline.xlsx"));
  book->Sheet(0)->SetText("C3", QStringLiteral("новый"));
  // The file counts days from 1904, so the date has to be converted on writing and back on
  // reading. If one of the two were left out, the result would be 1462 days off, the distance
  // between the two systems.
  book->Sheet(0)->SetDate("D3", tdt::EncodeDate(2000, 1, 1));
  book->Save(Path("out.xlsx"));
  EXPECT_TRUE(Part(Path("out.xlsx"), "xl/sharedStrings.xml").empty());
  auto again = Workbook::Open(Path("out.xlsx"));
  EXPECT_EQ(again->Sheet(0)->Value("C3").text, "новый");
  EXPECT_EQ(again->Sheet(0)->Value("D3").number, tdt::EncodeDate(2000, 1, 1));
  EXPECT_EQ(again->Sheet(0)->Value("A1").text, "  с пробелами  ");
}

// Formats the standard knows keep their fixed numbers, 1 for "0" and 49 for "@". Others are
// numbered from 164 in order of first use, and a format used again takes the number it already
// has.
TEST_F(XlsxTest, NumberFormatsGetStableNumbers) {
  auto book = Workbook::Create();
  Worksheet* s = book->Sheet(0);
  s->SetNumber(0, 0, 1);
  s->SetNumber(0, 1, 1);
  s->SetNumber(0, 2, 1);
  s->SetNumber(0, 3, 1);
  s->SetNumberFormat(StyleTarget::At(0, 0), "0");
  s->SetNumberFormat(StyleTarget::At(0, 1), "@");
  s->SetNumberFormat(StyleTarget::At(0, 2), "# ##0.00\" руб.\"");
  s->SetNumberFormat(StyleTarget::At(0, 3), "# ##0.00\" руб.\"");
  // A2 has no value. A format set on an empty cell must still be kept, and its entry 165 proves
  // that it was.
  s->SetNumberFormat(StyleTarget::At(1, 0), "0.0000");
  book->Save(Path("f.xlsx"));
  pugi::xml_document doc;
  auto styles = ParsedRoot(doc, Part(Path("f.xlsx"), "xl/styles.xml"));
  // Collects the custom formats by number. The parser has already turned escaped quotes back, so
  // the codes compare as they were given.
  std::map<int, std::string> custom;
  for (auto f : styles.child("numFmts").children("numFmt")) custom[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
  EXPECT_EQ(custom, (std::map<int, std::string>{{164, "# ##0.00\" руб.\""}, {165, "0.0000"}}));
  // The list follows the position of the styles, which is what cells refer to. It begins with the
  // default style, 0, that a new workbook has from the start.
  std::vector<int> ids;
  for (auto xf : styles.child("cellXfs").children("xf")) ids.push_back(xf.attribute("numFmtId").as_int());
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 49, 164, 165}));  // the two cells of one format share a style
  auto again = Workbook::Open(Path("f.xlsx"));
  EXPECT_EQ(again->Sheet(0)->NumberFormat(0, 2), "# ##0.00\" руб.\"");
  EXPECT_EQ(again->Sheet(0)->NumberFormat(0, 1), "@");
}

// A save that fails must throw and leave no file, not even a partial or temporary one. The order
// of steps matters: the folder is counted before the junk file below is made in it.
TEST_F(XlsxTest, FailedSaveLeavesNothingUnderTheName) {
  auto book = Workbook::Create();
  book->Sheet(0)->SetText(0, 0, "x");
  EXPECT_THROW(book->Save(Path("missing/out.xlsx")), Error);
  QDir().mkpath(Path("occupied.xlsx"));  // a folder stands where the file would go
  EXPECT_THROW(book->Save(Path("occupied.xlsx")), Error);
  // Counts files alone, hidden ones included, so the folder "occupied.xlsx" does not disturb the
  // count but a left-over temporary file would.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
  EXPECT_THROW(Workbook::Open(Path("none.xlsx")), Error);
  QFile junk(Path("junk.xlsx"));
  junk.open(QIODevice::WriteOnly);
  // The name ends in .xlsx but the content is no zip archive, so the refusal must come from
  // reading the content.
  junk.write("not a zip");
  junk.close();
  EXPECT_THROW(Workbook::Open(Path("junk.xlsx")), Error);
}

// The engine writes just the newer format, so a name ending in .xls is changed to .xlsx and no
// file appears under the old one. Callers have to go on with the returned path, as the last check
// does.
TEST_F(XlsxTest, XlsNameIsWrittenAsXlsx) {
  auto book = Workbook::Create();
  book->Sheet(0)->SetNumber(0, 0, 42);
  const QString written = book->Save(Path("reg.xls"));
  EXPECT_EQ(written, Path("reg.xlsx"));
  EXPECT_FALSE(QFile::exists(Path("reg.xls")));
  EXPECT_EQ(Workbook::Open(written)->Sheet(0)->Value(0, 0).number, 42);
}

// Sets formatting and page options on a new workbook, saves it and reads it back, partly through
// the engine and partly from the sheet's XML where the test uses no getter.
TEST_F(XlsxTest, FormatsMergesSizesAndPageSetupReadBack) {
  auto book = Workbook::Create();
  book->RenameSheet(0, QStringLiteral("Реестр"));
  Worksheet* s = book->Sheet(0);
  // The first sheet's pointer is used again after this call, so adding a sheet must not invalidate
  // the ones handed out before.
  Worksheet* second = book->AddSheet(QStringLiteral("Итоги"));
  s->SetText(0, 0, QStringLiteral("Заголовок"));
  FontSpec font;
  font.name = QStringLiteral("Arial");
  font.size = 14;
  font.bold = true;
  font.color = 0xFF0000;
  s->SetFont(StyleTarget::At(0, 0), font);
  // The last argument chooses the pattern: 4 reads back as "lightGray" below, and 1 gives "solid"
  // in the test that copies a sheet.
  s->SetFill(StyleTarget::At(0, 0), 0xFFFF00, 4);
  s->SetBorders(StyleTarget::At(0, 0), 0x000000, 2);
  AlignSpec align;
  align.horizontal = HAlign::Center;
  align.rotation = 90;
  align.wrap = true;
  s->SetAlignment(StyleTarget::At(0, 0), align);
  s->Merge({0, 0, 0, 3});
  s->Merge({2, 0, 3, 1});
  // B4 is one corner of the merged A3:B4. Naming a single cell inside is enough to dissolve the
  // whole merge, so A1:D1 is the only one left below.
  s->Unmerge({3, 1, 3, 1});
  s->SetColumnWidth(2, 30.5);
  s->SetRowHeight(5, 40);
  FontSpec italic;
  italic.italic = true;
  // The row is formatted while it is empty and the text comes afterwards, so E8 must pick up the
  // italics from its row. Column G below tests the same for columns, with F10 beside it as the
  // unformatted case.
  s->SetFont(StyleTarget::WholeRow(7), italic);
  s->SetText(7, 4, "in row 8");
  s->SetFont(StyleTarget::WholeColumn(6), italic);
  s->SetText(9, 6, "in column G");
  PageSetup page;
  page.landscape = true;
  page.leftMargin = 0.5;
  page.scale = 80;
  // The ampersands are header codes for the left and centre sections. They need escaping in the
  // XML, and the check below sees them after the parser has undone that.
  page.header = QStringLiteral("&LСлева&CЦентр");
  page.gridLines = true;
  s->SetPageSetup(page);
  // Rows 0 and 1 become the sheet's own built-in name _xlnm.Print_Titles, with the rows counted
  // from 1: $1:$2. The name is looked up with the sheet's index because it belongs to that sheet
  // and not to the workbook.
  s->SetPrintTitleRows(0, 1);
  s->FreezePanes(2, 0);
  s->AddPageBreak(20, 0);
  second->SetNumber(0, 0, 1);
  book->Save(Path("fmt.xlsx"));

  auto again = Workbook::Open(Path("fmt.xlsx"));
  Worksheet* r = again->Sheet(QStringLiteral("Реестр"));
  ASSERT_TRUE(r);
  EXPECT_EQ(again->Sheet(1)->Name(), "Итоги");
  const FontSpec f = r->Font(0, 0);
  EXPECT_EQ(f.name, "Arial");
  EXPECT_EQ(f.size, 14);
  EXPECT_EQ(f.bold, true);
  EXPECT_EQ(f.color, 0xFF0000u);
  EXPECT_EQ(r->FillPattern(0, 0), "lightGray");
  const AlignSpec a = r->Alignment(0, 0);
  EXPECT_EQ(a.horizontal, HAlign::Center);
  EXPECT_EQ(a.rotation, 90);
  EXPECT_EQ(a.wrap, true);
  ASSERT_EQ(r->Merges().size(), 1u);
  EXPECT_EQ(r->Merges()[0].lastColumn, 3);
  EXPECT_EQ(r->ColumnWidth(2), 30.5);
  // Nothing was set for column B, so the default width is given. The tolerance allows for a width
  // that is calculated and not stored as 8.43.
  EXPECT_NEAR(r->ColumnWidth(1), 8.43, 1e-9);
  EXPECT_EQ(r->RowHeight(5), 40);
  EXPECT_EQ(r->Font(7, 4).italic, true);
  EXPECT_EQ(r->Font(9, 6).italic, true);
  EXPECT_EQ(r->Font(9, 5).italic, false);
  EXPECT_EQ(again->DefinedName("_xlnm.Print_Titles", 0), "'Реестр'!$1:$2");
  pugi::xml_document doc;
  auto root = ParsedRoot(doc, Part(Path("fmt.xlsx"), "xl/worksheets/sheet1.xml"));
  EXPECT_STREQ(root.child("pageSetup").attribute("orientation").value(), "landscape");
  EXPECT_EQ(root.child("pageSetup").attribute("scale").as_int(), 80);
  EXPECT_EQ(root.child("pageMargins").attribute("left").as_double(), 0.5);
  EXPECT_STREQ(root.child("headerFooter").child_value("oddHeader"), "&LСлева&CЦентр");
  EXPECT_EQ(root.child("sheetViews").child("sheetView").child("pane").attribute("ySplit").as_int(), 2);
  EXPECT_EQ(root.child("rowBreaks").child("brk").attribute("id").as_int(), 20);
}

// Comments, pictures and links live in parts of their own, so this test checks both what the
// engine reads back and that those parts are there and declared.
TEST_F(XlsxTest, CommentsPicturesAndLinks) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(Path("pic.png")));
  WriteTemplate(Path("t.xlsx"));
  {
    auto book = Workbook::Open(Path("t.xlsx"));
    Worksheet* s = book->Sheet(0);
    s->SetComment(1, 1, QStringLiteral("Проверить"), QStringLiteral("Кассир"), 200, 100);
    s->SetComment(2, 2, QStringLiteral("Второе"));
    // A second comment on B2 replaces the first. The count of two shapes further down shows that
    // the old one left no drawing behind.
    s->SetComment(1, 1, QStringLiteral("Исправлено"), QStringLiteral("Кассир"));
    // The last argument decides the anchoring: true ties the picture to two cells, false to one
    // cell with a fixed size.
    s->AddPicture(10, 1, Path("pic.png"), true);
    s->AddPicture(12, 1, Path("pic.png"), false);
    // The ampersand in the address must be escaped in the file and come back as it was.
    s->SetHyperlink(0, 4, QStringLiteral("https://example.org/a?b=1&c=2"), HyperlinkKind::Url);
    s->SetHyperlink(1, 4, QStringLiteral("Lists!A1"), HyperlinkKind::CurrentWorkbook);
    // The file exists but is a workbook and no image, so the call must fail, and the workbook must
    // still be fit to save afterwards.
    EXPECT_THROW(s->AddPicture(0, 0, Path("t.xlsx"), false), Error);
    book->Save(Path("out.xlsx"));
  }
  auto book = Workbook::Open(Path("out.xlsx"));
  Worksheet* s = book->Sheet(0);
  EXPECT_EQ(s->Comment(1, 1), "Исправлено");
  EXPECT_EQ(s->Comment(2, 2), "Второе");
  // A cell without a comment gives an empty string, not an error.
  EXPECT_EQ(s->Comment(3, 3), "");
  EXPECT_EQ(s->Hyperlink(0, 4), "https://example.org/a?b=1&c=2");
  EXPECT_EQ(s->Hyperlink(1, 4), "Lists!A1");
  Package p;
  p.Open(Path("out.xlsx"));
  // The first byte of a PNG file is not a letter, so the check starts at the second. The same
  // source file was added twice and is stored as two parts.
  EXPECT_EQ(p.Read("xl/media/image1.png").substr(1, 3), "PNG");
  EXPECT_TRUE(p.Exists("xl/media/image2.png"));
  pugi::xml_document drawing;
  auto root = ParsedRoot(drawing, p.Read("xl/drawings/drawing1.xml"));
  // pugixml knows nothing of namespaces and compares names as written, so these checks depend on
  // the prefix xdr as well as on the structure.
  EXPECT_TRUE(root.child("xdr:twoCellAnchor"));
  // Sizes in a drawing are in EMU, 9525 to a pixel at 96 dots per inch, so a picture 20 pixels
  // wide gives 190500.
  EXPECT_EQ(root.child("xdr:oneCellAnchor").child("xdr:ext").attribute("cx").as_llong(), 20LL * 9525);
  pugi::xml_document vml;
  // Comment boxes are drawn in a separate VML part. Parsing it first makes sure that it is
  // well-formed before its shapes are counted.
  ASSERT_TRUE(vml.load_string(p.Read("xl/drawings/vmlDrawing1.vml").c_str()));
  EXPECT_EQ(std::distance(vml.document_element().children("v:shape").begin(), vml.document_element().children("v:shape").end()), 2);
  const std::string types = p.Read("[Content_Types].xml");
  // A part without a declared type makes the package unreadable for other programs. Images and VML
  // are declared by extension, the comments and the drawing by their path.
  for (const char* needed : {"Extension=\"png\"", "Extension=\"vml\"", "/xl/comments1.xml", "/xl/drawings/drawing1.xml"})
    EXPECT_NE(types.find(needed), std::string::npos) << needed;
}

// Column A holds its own row index, so each value shows where its row came from. Three rows put in
// before index 2 move value 2 to index 5 and the merge from rows 4..6 to 7..9.
TEST_F(XlsxTest, InsertedAndDeletedRowsAndColumnsMoveCellsAndMerges) {
  auto book = Workbook::Create();
  Worksheet* s = book->Sheet(0);
  for (int r = 0; r < 10; ++r) s->SetNumber(r, 0, r);
  s->Merge({4, 0, 6, 1});
  s->InsertRows(2, 3);
  EXPECT_EQ(s->Value(1, 0).number, 1);
  EXPECT_EQ(s->Value(2, 0).kind, CellKind::Empty);
  EXPECT_EQ(s->Value(5, 0).number, 2);
  EXPECT_EQ(s->Merges()[0].firstRow, 7);
  // A negative count deletes. The merge, now on rows 7..9, lies wholly inside the deleted part and
  // goes with it, while value 7 moves from row 10 up to row 5.
  s->InsertRows(5, -5);  // deletes rows 5..9 (values 2..6)
  EXPECT_EQ(s->Value(5, 0).number, 7);
  EXPECT_TRUE(s->Merges().empty());
  s->SetText(0, 3, "D");
  // Two columns before index 1 move "D" from index 3 to 5; deleting the first column then brings
  // it to 4. The numbers leave with that column, so the first cell is empty afterwards.
  s->InsertColumns(1, 2);
  EXPECT_EQ(s->Value(0, 5).text, "D");
  s->InsertColumns(0, -1);
  EXPECT_EQ(s->Value(0, 4).text, "D");
  EXPECT_EQ(s->Value(0, 0).kind, CellKind::Empty);
  book->Save(Path("moved.xlsx"));
  EXPECT_EQ(Workbook::Open(Path("moved.xlsx"))->Sheet(0)->Value(0, 4).text, "D");
}

// Texts and numbers alternate by column. The 50000 texts have just 100 different values, so the
// sheet leans on shared strings being found again quickly. The checks look at the last row, where
// a slip in order or position would have added up.
TEST_F(XlsxTest, HundredThousandCellsRoundTrip) {
  auto book = Workbook::Create();
  Worksheet* s = book->Sheet(0);
  for (int r = 0; r < 10000; ++r)
    for (int c = 0; c < 10; ++c) {
      if (c % 2) s->SetText(r, c, QStringLiteral("т%1").arg(r % 100));
      else s->SetNumber(r, c, r * 0.5 + c);
    }
  book->Save(Path("big.xlsx"));
  auto again = Workbook::Open(Path("big.xlsx"));
  EXPECT_EQ(again->Sheet(0)->Value(9999, 8).number, 9999 * 0.5 + 8);
  EXPECT_EQ(again->Sheet(0)->Value(9999, 9).text, "т99");
}

// Lets another program judge the output, since reading it back with this engine alone would not
// show a mistake made in the same way on both sides. Without LibreOffice the test is skipped and
// does not fail.
TEST_F(XlsxTest, LibreOfficeReadsTheSameValues) {
  if (!LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup installs it)";
  WriteTemplate(Path("t.xlsx"));
  auto book = Workbook::Open(Path("t.xlsx"));
  Worksheet* s = book->Sheet(0);
  s->SetText("A7", QStringLiteral("Строка, с запятой"));
  s->SetNumber("B7", 1234.5);
  s->SetDate("C7", tdt::EncodeDate(2025, 12, 31));
  // The formula in A8 is given without a result, so the 2469 expected below (1234.5 * 2) shows
  // that LibreOffice took it as a real formula.
  s->SetFormula(7, 0, "B7*2");
  s->SetNumber("C5", 99);
  s->SetNumber(7, 1, 7);
  s->SetNumberFormat(StyleTarget::At(7, 1), "0");
  s->SetComment(6, 0, QStringLiteral("Примечание"), QStringLiteral("Кассир"));
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(Path("pic.png")));
  s->AddPicture(9, 1, Path("pic.png"), false);
  s->SetText(9, 0, QStringLiteral("сайт"));
  s->SetHyperlink(9, 0, QStringLiteral("https://example.org/"), HyperlinkKind::Url);
  s->Merge({8, 2, 8, 3});
  const QString written = book->Save(Path("lo.xlsx"));
  const QString csv = ConvertWithLibreOffice(written, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                             dir.path());
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0].trimmed(), "Заголовок,,");
  // The export holds what a cell displays: 3.14159 with the format 0.000 comes out as 3.142.
  // Below, a text with a comma in it is quoted, and the date has the form dd.mm.yyyy.
  EXPECT_EQ(lines[1].trimmed(), "Итого за месяц,3.142,");
  EXPECT_EQ(lines[4].trimmed(), "4,,99");
  EXPECT_EQ(lines[6].trimmed(), "\"Строка, с запятой\",1234.5,31.12.2025");
  EXPECT_EQ(lines[7].trimmed(), "2469,7,");

  // LibreOffice keeps what it read of our comments, links and merges when it writes the workbook again.
  QDir(dir.path()).mkdir("lo");
  auto round = Workbook::Open(ConvertWithLibreOffice(written, QStringLiteral("xlsx"), dir.filePath("lo")));
  Worksheet* r = round->Sheet(0);
  EXPECT_EQ(r->Comment(6, 0), "Примечание");
  EXPECT_EQ(r->Hyperlink(9, 0), "https://example.org/");
  // The template's own A1:C1 and the C9:D9 added above.
  EXPECT_EQ(r->Merges().size(), 2u);
  EXPECT_EQ(r->Value("C7").kind, CellKind::Date);
  EXPECT_EQ(round->DefinedName("Choices"), "Lists!$A$1:$A$3");
}

namespace {
// Declared early because the next test uses it and the definition comes further down. Unnamed
// namespaces in one file are one and the same, so both places mean the same function.
QStringList Cells(Workbook& book);
}  // namespace

// An old binary workbook is made by LibreOffice and then read by the engine itself, for its values
// only. LibreOffice is needed here to produce the file, not to read it.
TEST_F(XlsxTest, OldBinaryWorkbookValuesReadWithoutLibreOffice) {
  if (!LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed: no old workbook can be made for the test";
  auto book = Workbook::Create();
  Worksheet* s = book->Sheet(0);
  book->RenameSheet(0, QStringLiteral("Начисления"));
  s->SetText(0, 0, QStringLiteral("Счёт"));
  s->SetText(1, 0, QStringLiteral("Счёт"));  // one shared string twice
  s->SetNumber(0, 1, 42);                     // stored compactly as a whole number
  s->SetNumber(1, 1, 1234.56);
  s->SetNumber(2, 1, 0.1);
  s->SetDate(3, 1, tdt::EncodeDate(2024, 2, 29));
  s->SetBoolean(4, 1, true);
  s->SetFormula(5, 1, "B1*2");
  s->SetFormula(6, 1, "A1&\"-1\"");
  // The 3000 letters are compared as a whole below, so a loss or shift at any point of the text
  // shows.
  QString longText;
  for (int i = 0; i < 3000; ++i) longText += QChar(i % 2 ? u'ж' : u'z');  // runs over a record boundary
  s->SetText(7, 0, longText);
  book->AddSheet(QStringLiteral("Second"))->SetText(2, 3, "D3");
  // The source workbook goes into a folder of its own, so that the test's folder receives just the
  // converted file.
  QTemporaryDir made;
  const QString xls = ConvertWithLibreOffice(book->Save(made.filePath("old.xlsx")), "xls", dir.path());

  auto old = Workbook::OpenOldValues(xls);
  // Opening in this way sets a warning for the user. The same text is expected at the end from the
  // read in the reader.
  EXPECT_FALSE(old->Warning().isEmpty());
  ASSERT_EQ(old->SheetCount(), 2);
  Worksheet* r = old->Sheet(0);
  EXPECT_EQ(r->Name(), "Начисления");
  EXPECT_EQ(r->Value(0, 0).text, "Счёт");
  EXPECT_EQ(r->Value(1, 0).text, "Счёт");
  EXPECT_EQ(r->Value(0, 1).number, 42);
  EXPECT_EQ(r->Value(1, 1).number, 1234.56);
  EXPECT_EQ(r->Value(2, 1).number, 0.1);
  EXPECT_EQ(r->Value(3, 1).kind, CellKind::Date);
  EXPECT_EQ(r->Value(3, 1).number, tdt::EncodeDate(2024, 2, 29));
  EXPECT_EQ(r->Value(4, 1).kind, CellKind::Boolean);
  // Formula cells give their results, 42 * 2 = 84 and the joined text below, as a number and a
  // text.
  EXPECT_EQ(r->Value(5, 1).number, 84);
  EXPECT_EQ(r->Value(6, 1).text, "Счёт-1");
  EXPECT_EQ(r->Value(7, 0).text, longText);
  EXPECT_EQ(old->Sheet(1)->Value("D3").text, "D3");

  // Read for a script in the reader when no program may be started: its values, as the program reads them.
  auto values = Workbook::OpenInReader(xls, false);
  EXPECT_EQ(Cells(*values), Cells(*old));
  EXPECT_EQ(values->Warning(), old->Warning());
}

// Shared strings and styles are numbers into tables of their own workbook, so copying a sheet
// means translating them. Item 0 is rich text in the source but "Список" in the target, and a
// number carried over as it is would show the wrong text.
TEST_F(XlsxTest, SheetCopiedFromAnotherWorkbookKeepsValuesFormatsAndSizes) {
  WriteTemplate(Path("t.xlsx"));
  auto from = Workbook::Open(Path("t.xlsx"));  // shared strings, rich text, a custom number format
  Worksheet* f = from->Sheet(0);
  FontSpec font;
  font.name = QStringLiteral("Arial");
  font.size = 14;
  font.bold = true;
  // These edits are never saved in the source, so the copy has to take the sheet as it stands in
  // memory and not as the file holds it.
  f->SetText(5, 0, QStringLiteral("Всего"));
  f->SetFont(StyleTarget::At(5, 0), font);
  f->SetFill(StyleTarget::At(5, 0), 0xFFFF00, 1);
  f->SetBorders(StyleTarget::At(5, 0), 0x000000, 2);
  f->SetNumber(5, 1, 1234.5);
  f->SetNumberFormat(StyleTarget::At(5, 1), "#,##0.00\" руб.\"");
  f->Merge({6, 0, 6, 2});
  f->SetColumnWidth(0, 31);
  f->SetRowHeight(5, 27);

  auto book = Workbook::Create();
  book->Sheet(0)->SetText(0, 0, QStringLiteral("Список"));
  book->Sheet(0)->SetNumberFormat(StyleTarget::At(0, 1), "0.0000");  // a custom number of its own first
  // Both workbooks already have a custom format, and new ones are numbered from 164 in each. The
  // checks for "0.000" in the copy and "0.0000" on the first sheet prove that neither replaced the
  // other.
  Worksheet* copy = book->AddSheetCopy(*from, 0, QStringLiteral("Results"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Name(), "Results");
  const QString written = book->Save(Path("two.xlsx"));

  auto read = Workbook::Open(written);
  ASSERT_EQ(read->SheetCount(), 2);
  EXPECT_EQ(read->Sheet(0)->Value("A1").text, "Список");
  Worksheet* r = read->Sheet(1);
  EXPECT_EQ(r->Name(), "Results");
  EXPECT_EQ(r->Value("A1").text, "Заголовок");
  EXPECT_EQ(r->Value("A2").text, "Итого за месяц");
  const std::vector<TextRun> runs = r->RichText(1, 0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Итого ");
  EXPECT_EQ(r->NumberFormat(1, 1), "0.000");
  EXPECT_EQ(r->Value("A3").kind, CellKind::Date);
  EXPECT_EQ(r->Value("C5").formula, "A5*2");
  EXPECT_EQ(r->Value("A6").text, "Всего");
  EXPECT_EQ(r->Font(5, 0).name, "Arial");
  EXPECT_TRUE(r->Font(5, 0).bold.value_or(false));
  EXPECT_EQ(r->FillPattern(5, 0), "solid");
  EXPECT_EQ(r->NumberFormat(5, 1), "#,##0.00\" руб.\"");
  EXPECT_EQ(read->Sheet(0)->NumberFormat(0, 1), "0.0000");
  EXPECT_DOUBLE_EQ(r->ColumnWidth(0), 31);
  EXPECT_DOUBLE_EQ(r->RowHeight(5), 27);
  bool merged = false;
  // Searched for and not indexed, because the template's merge A1:C1 comes along and the order of
  // the two is not fixed here.
  for (const Range& m : r->Merges()) merged |= m.firstRow == 6 && m.firstColumn == 0 && m.lastColumn == 2;
  EXPECT_TRUE(merged);

  // Stands after the engine's own checks, so those run even where LibreOffice is not installed.
  if (!LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup installs it)";
  // A separate folder, because the converted file keeps the base name and would otherwise land on
  // the workbook being converted.
  QDir(dir.path()).mkdir("lo");
  auto round = Workbook::Open(ConvertWithLibreOffice(written, QStringLiteral("xlsx"), dir.filePath("lo")));
  ASSERT_EQ(round->SheetCount(), 2);
  EXPECT_EQ(round->Sheet(1)->Value("A2").text, "Итого за месяц");
  EXPECT_EQ(round->Sheet(1)->Value("B6").number, 1234.5);
  EXPECT_TRUE(round->Sheet(1)->Font(5, 0).bold.value_or(false));
}

namespace {

// Every cell of every sheet as "sheet!ref kind text number boolean formula", the names, hidden flags and used
// ranges with them.
QStringList Cells(Workbook& book) {
  // Two workbooks are compared by comparing these lists, so the cells must also be visited in the
  // same order. Each sheet gives one line even when it has no cells.
  QStringList out;
  for (int i = 0; i < book.SheetCount(); ++i) {
    Worksheet* sheet = book.Sheet(i);
    const Range used = sheet->UsedRange();
    out << QStringLiteral("%1 hidden=%2 used=%3,%4:%5,%6")
               .arg(sheet->Name())
               .arg(book.IsHidden(i))
               .arg(used.firstRow)
               .arg(used.firstColumn)
               .arg(used.lastRow)
               .arg(used.lastColumn);
    // Brackets around the text make spaces at its ends visible in a failure message. Numbers go
    // through NumberText, whose digits are exact, so two different doubles cannot look alike.
    sheet->VisitCells([&](int row, int column) {
      const CellValue v = sheet->Value(row, column);
      out << QStringLiteral("%1!%2 %3 [%4] %5 %6 =%7")
                 .arg(i)
                 .arg(CellReference(row, column))
                 .arg(int(v.kind))
                 .arg(v.text)
                 .arg(NumberText(v.number))
                 .arg(v.boolean)
                 .arg(v.formula);
    });
  }
  return out;
}

}  // namespace

// A workbook read for its values in the reader (a child process) gives exactly what the whole read in the program
// gives: every kind of cell, shared and inline texts, dates of both systems, formulas, unnumbered rows and cells,
// a row and a cell given twice, a sheet of rows read in many pieces, and one whose markup is not of the plain
// form (a comment holding a row's end) read whole.
TEST_F(XlsxTest, ValuesReadInTheReaderAreThoseOfTheWholeRead) {
  WriteTemplate(Path("template.xlsx"));
  WriteInlineWorkbook(Path("inline.xlsx"));
  const char* head = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  // The first row and its cells have no references and count on from A1. Row 4 is given twice,
  // with C4 set again and A4 coming after it. The next row is unnumbered and its cells count on
  // from B5, one with shared string 99 where the table has five items and one whose content is no
  // number. The test fixes no result for these cases, only that all ways of reading agree.
  const std::string odd = std::string(head) +
                          R"(<row><c t="s"><v>1</v></c><c><v>2</v></c></row><row r="4"><c r="C4" t="str"><f>A1</f><v>x &amp; y</v></c></row>)"
                          R"(<row r="4"><c r="C4"><v>9</v></c><c r="A4" t="b"><v>0</v></c></row><row><c r="B5" s="2"><v>45000.5</v></c><c t="s"><v>99</v></c><c><v>450&gt;00</v></c></row>)"
                          R"(</sheetData></worksheet>)";
  WriteTemplate(Path("odd.xlsx"), odd.c_str());
  std::string many = head;
  // 30000 rows of three cells. The shared texts go through all five items, the rich one included,
  // column B has fractions with the custom format, and column C differs in each row, so a row lost
  // or doubled between two pieces changes the list.
  for (int r = 1; r <= 30000; ++r)
    many += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>" +
            std::to_string(r % 5) + "</v></c><c r=\"B" + std::to_string(r) + "\" s=\"1\"><v>" + std::to_string(r) +
            ".25</v></c><c r=\"C" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>строка " + std::to_string(r) +
            "</t></is></c></row>";
  WriteTemplate(Path("many.xlsx"), (many + "</sheetData></worksheet>").c_str());
  // The comments hold a false start of the cell data and a false end of a row. A reader that cuts
  // the text at such marks would cut in the wrong place.
  const std::string unplain =
      R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><!-- <sheetData> --><sheetData>)"
      R"(<row r="1"><c><v>1</v></c></row><!-- </row> --><row r="2"><c><v>2</v></c></row></sheetData></worksheet>)";
  WriteTemplate(Path("unplain.xlsx"), unplain.c_str());

  for (const char* name : {"template.xlsx", "inline.xlsx", "odd.xlsx", "many.xlsx", "unplain.xlsx"}) {
    // The read in the program is the measure; the other three ways of opening are held against its
    // list and never against fixed values.
    auto whole = Workbook::Open(Path(name));
    auto values = Workbook::OpenValues(Path(name));
    const QStringList expected = Cells(*whole);
    // Two empty lists would agree as well. A workbook here has at most two sheets and so two
    // heading lines, which means that more than two lines prove cells were read.
    EXPECT_GT(expected.size(), 2) << name;
    EXPECT_EQ(Cells(*values), expected) << name;
    EXPECT_EQ(values->Warning(), whole->Warning()) << name;
    // As a script's OPENXLS reads it, and as a template is opened after the reader checked it.
    EXPECT_EQ(Cells(*Workbook::OpenInReader(Path(name), true)), expected) << name;
    // The workbook returned is a temporary, which lives until the whole expression has ended, so
    // Cells can work through the reference.
    EXPECT_EQ(Cells(*Workbook::OpenChecked(Path(name))), expected) << name;
  }
  EXPECT_EQ(Workbook::OpenValues(Path("many.xlsx"))->Sheet(0)->Value("C30000").text, "строка 30000");

  // It is for reading: writing, saving and adding a sheet are refused.
  auto values = Workbook::OpenValues(Path("template.xlsx"));
  // The refusal is an exception and not a silent loss of the change. The last check of this test
  // makes sure that the refused save left no file either.
  EXPECT_THROW(values->Sheet(0)->SetText(0, 0, "x"), Error);
  EXPECT_THROW(values->Save(Path("out.xlsx")), Error);
  EXPECT_THROW(values->AddSheet("New"), Error);
  EXPECT_FALSE(QFile::exists(Path("out.xlsx")));
}

// The reader's failures end as the program's own read ends: a sheet that is not well-formed, one past the
// format's rows, one past the budget, a file that is no workbook, each with the same text.
TEST_F(XlsxTest, ReaderFailuresAreThoseOfTheWholeRead) {
  // The row is never closed. The second file names row 2000000, beyond the 1048576 that the format
  // allows.
  WriteTemplate(Path("malformed.xlsx"), "<worksheet><sheetData><row><c r=\"A1\"><v>1</v></c></sheetData></worksheet>");
  WriteTemplate(Path("far_row.xlsx"), "<worksheet><sheetData><row r=\"2000000\"><c><v>1</v></c></row></sheetData></worksheet>");
  {
    std::string cells = "<worksheet><sheetData><row>";
    // 20000 cells without references in one row, counted on past the 16384 columns of a sheet.
    for (int k = 0; k < 20000; ++k) cells += "<c/>";
    WriteTemplate(Path("wide.xlsx"), (cells + "</row></sheetData></worksheet>").c_str());
  }
  QFile text(Path("text.xlsx"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("no workbook");
  text.close();
  // Turns the way a read ends into one text holding the type of exception, the kind of refusal and
  // the message, so a single comparison covers them all. Refusal is caught first because handlers
  // are tried in order. Any other exception passes through and fails the test.
  auto outcome = [](const std::function<void()>& read) {
    try {
      read();
      return QStringLiteral("opened");
    } catch (const readlimits::Refusal& refusal) {
      return QStringLiteral("refused %1: %2").arg(int(refusal.kind())).arg(QString::fromUtf8(refusal.what()));
    } catch (const Error& error) {
      return QStringLiteral("error: ") + error.Text();
    }
  };
  for (const char* name : {"malformed.xlsx", "far_row.xlsx", "wide.xlsx", "text.xlsx"}) {
    const QString whole = outcome([&] {
      auto book = Workbook::Open(Path(name));
      // Asks for each sheet, so that an error which appears only when a sheet is first used counts
      // as well. The other ways of opening below get no such loop: their failure has to come from
      // the call itself.
      for (int i = 0; i < book->SheetCount(); ++i) book->Sheet(i);
    });
    // Without this check, all four reads accepting a bad file would count as agreement.
    EXPECT_NE(whole, "opened") << name;
    EXPECT_EQ(outcome([&] { Workbook::OpenValues(Path(name)); }), whole) << name;
    EXPECT_EQ(outcome([&] { Workbook::OpenInReader(Path(name), true); }), whole) << name;
    EXPECT_EQ(outcome([&] { Workbook::OpenChecked(Path(name)); }), whole) << name;
  }
}

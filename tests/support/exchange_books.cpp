/*
 * Turns plain descriptions of workbooks into xlsx packages by composing the XML of the parts as
 * text. The functions returning a BookDescription only fill in data; nothing reaches the disk
 * until WriteBook is called with the result, so a test can add rows or change sheets in between.
 * WriteBook renders the sheets through SheetXml, which also collects their texts in one
 * SharedStrings table per book. Parts that depend on what the sheets contained, such as the string
 * table and the calculation chain, are therefore written after the last sheet. Cells refer to
 * formats by position in the fixed style sheet kStyles.
 */
#include "support/exchange_books.h"

#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"

#include <map>
#include <stdexcept>

namespace testing_support {

namespace {

// Makes text fit for XML content and for double-quoted attributes. The ampersand has to be
// replaced first: done later, it would also hit the entities just produced, and "<" would end as
// "&amp;lt;" instead of "&lt;".
std::string Esc(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s.toStdString();
}

// Gives only the run elements, without a wrapper, because the caller puts them into "si" for the
// shared table or "is" for an inline cell. A run that is not bold gets no properties at all. The
// preserve attribute keeps leading spaces, such as the one that separates a note's second run from
// its bold first word.
std::string Runs(const std::vector<BookRun>& runs) {
    std::string out;
    for (const BookRun& r : runs) {
        out += "<r>";
        if (r.bold) out += "<rPr><b/><sz val=\"11\"/></rPr>";
        out += "<t xml:space=\"preserve\">" + Esc(r.text) + "</t></r>";
    }
    return out;
}

// These are plain pointers, so an expression that joins them needs a std::string on one side of
// the first plus; hence the std::string(kHead) at the start of the concatenations below.
const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Style numbers of styles.xml.
constexpr int kStyleNumber = 1;    // custom format "0.000"
// The style numbers are zero-based positions in the cellXfs list of kStyles, so reordering or
// inserting an entry there means changing these constants too. Position 0 is the default format,
// which a cell without an "s" attribute gets.
constexpr int kStyleBordered = 2;  // thin borders, the pre-formatted rows
constexpr int kStyleHeader = 3;    // bold, centred

// The shared-string table of one book. A cell stores only the index returned here, so entries must
// keep their order once handed out. Plain and rich strings share one sequence of indexes.
class SharedStrings {
public:
    int Plain(const QString& text) {
        const std::string xml = "<si><t xml:space=\"preserve\">" + Esc(text) + "</t></si>";
        return Add(xml);
    }
    // The bold flags live in the table entry and not in the cell, so a rich cell looks like any
    // other shared-string cell until its entry is read.
    int Rich(const std::vector<BookRun>& runs) { return Add("<si>" + Runs(runs) + "</si>"); }
    // Both counts are the number of entries, since each added string belongs to one cell and
    // repeats are not merged. Call it after the last sheet is rendered, or later indexes would
    // point past the end of the table.
    std::string Xml() const {
        std::string out = std::string(kHead) + "<sst xmlns=\"" + kMain + "\" count=\"" +
                          std::to_string(items_.size()) + "\" uniqueCount=\"" + std::to_string(items_.size()) + "\">";
        for (const auto& i : items_) out += i;
        return out + "</sst>";
    }

private:
    // Appends without looking for an equal string: the first call returns 0, the next 1, and the
    // same text added twice gets two indexes.
    int Add(const std::string& xml) {
        items_.push_back(xml);
        return static_cast<int>(items_.size()) - 1;
    }
    std::vector<std::string> items_;
};

// Collects the cells in a map first and prints them afterwards. The kinds of content are put in a
// fixed order (bordered blanks, texts, rich texts, numbers, formulas), and a later one replaces an
// earlier one at the same reference, style included: a text at A3 over a pre-formatted row drops
// the border. In shared mode it also appends to the string table, so rendering a sheet twice would
// add its strings twice.
std::string SheetXml(const BookSheet& sheet, bool inlineStrings, SharedStrings& strings) {
    // The format wants rows and cells in ascending order, and integer keys give that whatever
    // order the description uses. Sorting by the reference text would put AA1 before B1.
    std::map<int, std::map<int, std::string>> rows;  // 0-based row -> column -> cell xml
    // Places one cell, replacing what stood there. The reference from the description is checked
    // here, so a mistyped one stops the test with an exception rather than producing a broken
    // sheet.
    const auto put = [&rows](const QString& ref, const std::string& attrs, const std::string& inner) {
        int r = 0, c = 0;
        if (!xlsx::ParseCellReference(ref, r, c)) throw std::runtime_error("bad reference " + ref.toStdString());
        rows[r][c] = "<c r=\"" + ref.toStdString() + "\"" + attrs + ">" + inner + "</c>";
    };
    // The description counts rows from 1 and the map from 0, so rows 3 to 10 become keys 2 to 9,
    // giving 8 x 5 = 40 empty cells. The test r > 0 makes the default of 0 mean no block at all.
    for (int r = sheet.formattedRowFrom; r > 0 && r <= sheet.formattedRowTo; ++r)
        for (int c = 0; c < 5; ++c)
            rows[r - 1][c] = "<c r=\"" + xlsx::CellReference(r - 1, c).toStdString() + "\" s=\"" +
                             std::to_string(kStyleBordered) + "\"/>";
    // The header style depends on the row alone, so a value in row 1 or 2 gets it as well, for
    // instance the entries A1 and A2 of a hidden list sheet.
    for (const auto& [ref, text] : sheet.texts) {
        int r = 0, c = 0;
        xlsx::ParseCellReference(ref, r, c);
        // Rows 1 and 2 are the header rows of the templates.
        const std::string style = r < 2 ? " s=\"" + std::to_string(kStyleHeader) + "\"" : std::string();
        // An inline cell carries its own text and leaves the table untouched. A shared cell holds
        // just an index, so the first text of the book is written as the value 0 with type "s".
        if (inlineStrings)
            put(ref, style + " t=\"inlineStr\"", "<is><t xml:space=\"preserve\">" + Esc(text) + "</t></is>");
        else
            put(ref, style + " t=\"s\"", "<v>" + std::to_string(strings.Plain(text)) + "</v>");
    }
    for (const auto& [ref, runs] : sheet.rich) {
        if (inlineStrings) put(ref, " t=\"inlineStr\"", "<is>" + Runs(runs) + "</is>");
        else put(ref, " t=\"s\"", "<v>" + std::to_string(strings.Rich(runs)) + "</v>");
    }
    for (const auto& [ref, number] : sheet.numbers)
        put(ref, " s=\"" + std::to_string(kStyleNumber) + "\"", "<v>" + xlsx::NumberText(number).toStdString() + "</v>");
    // The cell has a formula but no stored value: a reader that does not calculate finds no result
    // in it.
    for (const auto& [ref, formula] : sheet.formulas) put(ref, "", "<f>" + Esc(formula) + "</f>");

    std::string out = std::string(kHead) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheetData>";
    for (const auto& [r, cells] : rows) {
        out += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (const auto& [c, xml] : cells) out += xml;
        out += "</row>";
    }
    // The order of the blocks from here on is part of the worksheet schema: sheetData, then
    // mergeCells, then dataValidations. Excel may report a file as damaged when they are swapped.
    out += "</sheetData>";
    if (!sheet.mergedHeader.isEmpty())
        out += "<mergeCells count=\"1\"><mergeCell ref=\"" + sheet.mergedHeader.toStdString() + "\"/></mergeCells>";
    // The list source is written as a defined name, not as a range. It resolves through the
    // definedNames of the workbook part, which is how a list on a hidden sheet feeds a column on a
    // visible one; the name must therefore also be in the book's definedNames.
    if (!sheet.validations.empty()) {
        out += "<dataValidations count=\"" + std::to_string(sheet.validations.size()) + "\">";
        for (const auto& [range, name] : sheet.validations)
            out += "<dataValidation type=\"list\" allowBlank=\"1\" sqref=\"" + range.toStdString() + "\"><formula1>" +
                   Esc(name) + "</formula1></dataValidation>";
        out += "</dataValidations>";
    }
    return out + "</worksheet>";
}

// The fontId, fillId and borderId values are zero-based positions in the lists above them, so
// border 1 is the thin one and font 1 the bold one. Number format ids below 164 are left to
// built-in formats, and the first two fills are the pair Excel expects at those places. The count
// attributes have to be kept in step by hand.
const char* kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\"/></xf></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

// Gathers four texts while walking the sheets: content types, workbook relationships, the sheet
// list and the calculation chain. Optional parts then add their own entries to the first two,
// which are closed and written only after that. A new part needs three things together: the part
// itself, a relationship, and an Override in the content types.
void WriteBook(const BookDescription& book, const QString& path) {
    xlsx::Package pkg;
    SharedStrings strings;
    std::string types = std::string(kHead) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    std::string wbRels = std::string(kHead) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string sheetsXml, calc;
    // One number ties a sheet together: the first sheet is sheet1.xml, rId1 and sheetId 1. Its
    // place in book.sheets thus decides its position in the workbook, which matters to readers
    // that pick sheets by position.
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const BookSheet& s = book.sheets[i];
        const std::string n = std::to_string(i + 1);
        pkg.Write("xl/worksheets/sheet" + n + ".xml", SheetXml(s, book.inlineStrings, strings));
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        wbRels += "<Relationship Id=\"rId" + n +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet" + n + ".xml\"/>";
        sheetsXml += "<sheet name=\"" + Esc(s.name) + "\" sheetId=\"" + n + "\"" +
                     (s.hidden ? std::string(" state=\"hidden\"") : std::string()) + " r:id=\"rId" + n + "\"/>";
        // The chain names a formula's cell and the number of its sheet, so G2 on the first sheet
        // becomes an entry with r="G2" and i="1".
        for (const auto& f : s.formulas) calc += "<c r=\"" + f.first.toStdString() + "\" i=\"" + n + "\"/>";
    }
    // Relationship ids continue after those of the sheets. With two sheets the styles get rId3 and
    // rel starts at 4: the string table takes 4 and the chain 5, or the chain takes 4 when strings
    // are inline.
    const std::string nextId = std::to_string(book.sheets.size() + 1);
    wbRels += "<Relationship Id=\"rId" + nextId +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    int rel = static_cast<int>(book.sheets.size()) + 2;
    // Stands after the sheet loop because rendering the sheets is what fills the table. With
    // inline strings the part, its relationship and its content type are all left out, so nothing
    // points to a missing part.
    if (!book.inlineStrings) {
        wbRels += "<Relationship Id=\"rId" + std::to_string(rel++) +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                  "Target=\"sharedStrings.xml\"/>";
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        pkg.Write("xl/sharedStrings.xml", strings.Xml());
    }
    // A book without formulas gets no chain, neither the part nor an entry that refers to it.
    if (!calc.empty()) {
        wbRels += "<Relationship Id=\"rId" + std::to_string(rel++) +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" "
                  "Target=\"calcChain.xml\"/>";
        types += "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
        pkg.Write("xl/calcChain.xml", std::string(kHead) + "<calcChain xmlns=\"" + kMain + "\">" + calc + "</calcChain>");
    }
    wbRels += "</Relationships>";
    types += "</Types>";
    std::string names;
    // The reference is copied as given, so a sheet name with spaces or non-Latin letters needs its
    // apostrophes in the description already, as in 'Справочник'!$A$1:$A$2.
    for (const auto& [name, ref] : book.definedNames)
        names += "<definedName name=\"" + Esc(name) + "\">" + Esc(ref) + "</definedName>";
    pkg.Write("xl/workbook.xml", std::string(kHead) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                     "\"><sheets>" + sheetsXml + "</sheets>" +
                                     (names.empty() ? std::string() : "<definedNames>" + names + "</definedNames>") +
                                     "</workbook>");
    pkg.Write("xl/_rels/workbook.xml.rels", wbRels);
    pkg.Write("xl/styles.xml", kStyles);
    // The package's entry point: a reader starts at this relationship to find the workbook part,
    // and from there follows the workbook's own relationships to the sheets.
    pkg.Write("_rels/.rels", std::string(kHead) +
                                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                 "Target=\"xl/workbook.xml\"/></Relationships>");
    pkg.Write("[Content_Types].xml", types);
    // Callers get the exception type the header promises and need not know the xlsx library's own.
    try {
        pkg.Save(path);
    } catch (const xlsx::Error& e) {
        throw std::runtime_error(e.what());
    }
}

// The number, the formula and the note sit in F2, G2 and H2, above the start row 3 and to the
// right of the bordered columns A to E, so rows filled in from row 3 do not overwrite them. F2
// holds 1.5, which makes G2 equal to 3 once calculated.
BookDescription StandardTemplateBook(bool inlineStrings) {
    BookDescription book;
    book.inlineStrings = inlineStrings;
    BookSheet data;
    data.name = QStringLiteral("Данные");
    data.texts = {{QStringLiteral("A1"), QStringLiteral("Сведения")},
                  {QStringLiteral("A2"), QStringLiteral("Адрес")},
                  {QStringLiteral("B2"), QStringLiteral("Площадь")},
                  {QStringLiteral("C2"), QStringLiteral("Вид")}};
    data.mergedHeader = QStringLiteral("A1:C1");
    data.formattedRowFrom = 3;
    data.formattedRowTo = 10;
    data.numbers = {{QStringLiteral("F2"), 1.5}};
    data.formulas = {{QStringLiteral("G2"), QStringLiteral("F2*2")}};
    data.rich = {{QStringLiteral("H2"), {{QStringLiteral("Внимание:"), true}, {QStringLiteral(" заполнять с 3 строки"), false}}}};
    data.validations = {{QStringLiteral("C3:C10"), QStringLiteral("Kinds")}};
    BookSheet kinds;
    kinds.name = QStringLiteral("Справочник");
    kinds.hidden = true;
    kinds.texts = {{QStringLiteral("A1"), QStringLiteral("МКД")}, {QStringLiteral("A2"), QStringLiteral("ЖД")}};
    book.sheets = {data, kinds};
    // Three strings have to agree for the list to work: the name used by the validation, the same
    // name here, and the sheet name inside the reference. Renaming the hidden sheet means changing
    // this line too.
    book.definedNames = {{QStringLiteral("Kinds"), QStringLiteral("'Справочник'!$A$1:$A$2")}};
    return book;
}

// Strings go to the shared table, as inlineStrings keeps its default. There is a single header
// row, so the bordered block begins in row 2.
BookDescription MeterTemplateBook() {
    BookSheet data;
    data.name = QStringLiteral("Сведения о ПУ");
    // The references are deliberately sparse: a column without a header, such as H or J to N, gets
    // no cell in row 1 at all, so column positions must be taken from the reference and not by
    // counting cells.
    const char* headers[][2] = {
        {"A1", "Заводской (серийный) номер ПУ"}, {"B1", "Вид ПУ"}, {"C1", "Марка ПУ"}, {"D1", "Модель ПУ"},
        {"E1", "Адрес дома"}, {"F1", "Уникальный номер дома"}, {"G1", "Уникальный номер помещения"},
        {"I1", "Номер ЛС"}, {"O1", "Вид коммунального ресурса"}, {"P1", "Вид ПУ по количеству тарифов"},
        {"Q1", "Последнее показание"}, {"T1", "Коэффициент трансформации"}, {"U1", "Дата установки"},
        {"V1", "Дата ввода в эксплуатацию"}, {"W1", "Дата последней поверки"}, {"X1", "Дата опломбирования"},
        {"Y1", "Межповерочный интервал"}, {"AD1", "Номер прибора учета в ГИС ЖКХ"}, {"AE1", "Статус обработки"}};
    for (const auto& h : headers) data.texts.emplace_back(QString::fromUtf8(h[0]), QString::fromUtf8(h[1]));
    data.formattedRowFrom = 2;
    data.formattedRowTo = 6;
    data.validations = {{QStringLiteral("B2:B1000"), QStringLiteral("MeterKinds")}};
    BookSheet kinds;
    kinds.name = QStringLiteral("Справочники");
    kinds.hidden = true;
    kinds.texts = {{QStringLiteral("A1"), QStringLiteral("Коллективный (общедомовой)")},
                   {QStringLiteral("A2"), QStringLiteral("Индивидуальный")}};
    BookDescription book;
    book.sheets = {data, kinds};
    book.definedNames = {{QStringLiteral("MeterKinds"), QStringLiteral("'Справочники'!$A$1:$A$2")}};
    return book;
}

// An index outside 0 to 5 yields a book without sheets. Reader 3 gets the meter template
// unchanged, so a change to MeterTemplateBook also changes what that reader is tested with.
BookDescription ResultBook(int reader) {
    BookDescription book;
    const auto sheet = [](const char* name, std::initializer_list<std::pair<const char*, const char*>> headers) {
        BookSheet s;
        s.name = QString::fromUtf8(name);
        for (const auto& [ref, text] : headers) s.texts.emplace_back(QString::fromUtf8(ref), QString::fromUtf8(text));
        return s;
    };
    switch (reader) {
    case 0:
        book.sheets = {sheet("Основные сведения", {{"A1", "Номер ЛС (иной идентификатор потребителя)"},
                                                    {"B1", "Тип лицевого счета"},
                                                    {"C1", "Единый лицевой счет"},
                                                    {"D1", "Идентификатор ЖКУ"},
                                                    {"A2", "Обязательное"}}),
                       sheet("Помещения", {{"A1", "Номер ЛС"}})};
        break;
    case 1:
        book.sheets = {sheet("МКД", {{"A1", "Адрес"}, {"M1", "Статус обработки"}})};
        // Fills positions 2 to 10 with placeholder sheets that share the same two headers, so that
        // the sheets read by position have the right number of neighbours before them.
        for (int i = 2; i <= 10; ++i) {
            BookSheet s;
            s.name = QStringLiteral("Лист%1").arg(i);
            s.texts = {{QStringLiteral("A1"), QStringLiteral("Адрес")}, {QStringLiteral("B1"), QStringLiteral("Номер помещения")}};
            book.sheets.push_back(s);
        }
        // Indexes count from 0: 4 is the fifth sheet, until now "Лист5", and 9 is the tenth. Only
        // the names change, the headers from the loop stay.
        book.sheets[4].name = QStringLiteral("Нежилые помещения");
        book.sheets[9].name = QStringLiteral("Жилые помещения");
        break;
    case 2:
        book.sheets = {sheet("ЕЛС", {{"A1", "Номер ЛС"}, {"B1", "Номер ЕЛС в ГИС ЖКХ"}, {"C1", "Идентификатор ЖКУ"},
                                     {"D1", "Уникальный номер помещения"}})};
        break;
    case 3: book = MeterTemplateBook(); break;
    case 4:
        book.sheets = {sheet("Объекты", {{"A1", "Адрес ОЖФ"}, {"C1", "ФИАС"}, {"E1", "Номер дома"}, {"F1", "Корпус"},
                                          {"J1", "Номер жилого помещения"}, {"L1", "Номер нежилого помещения"},
                                          {"N1", "Уникальный номер дома"}, {"O1", "Уникальный номер помещения"},
                                          {"Q1", "Кадастровый номер"}})};
        break;
    case 5:
        book.sheets = {sheet("Приборы учета", {{"A1", "Вид ПУ"}, {"B1", "Заводской (серийный) номер ПУ"}, {"C1", "Марка ПУ"},
                                               {"D1", "Модель ПУ"}, {"E1", "Номер прибора учета в ГИС ЖКХ"},
                                               {"W1", "Номер ЛС"}, {"AP1", "Вид коммунального ресурса"}})};
        break;
    default: break;
    }
    return book;
}

// Builds the four common sheets in a fixed order, then appends more for 13.1.0.3. An unknown
// version is not refused: it gets the same layout as 11.9.7.1.
BookDescription PdTemplateBook(const QString& version, const std::vector<PdProvider>& providers) {
    const bool v13 = version == u"13.1.0.3";
    BookDescription book;
    BookSheet docs;
    docs.name = v13 ? QStringLiteral("Раздел 1") : QStringLiteral("Разделы 1-2");
    docs.texts = {{QStringLiteral("A1"), QStringLiteral("Платежные документы")},
                  {QStringLiteral("A2"), QStringLiteral("Идентификатор ПД")},
                  {QStringLiteral("C2"), QStringLiteral("Номер платежного документа")}};
    if (version == u"11.9.0.2") {
        docs.texts.push_back({QStringLiteral("I2"), QStringLiteral("Задолженность за предыдущие периоды")});
    } else if (!v13) {
        docs.texts.push_back({QStringLiteral("I2"), QStringLiteral("Сумма к оплате за расчетный период, руб. (по всему "
                                                                   "платежному документу)")});
        if (version == u"12.2.2.21")
            docs.texts.push_back({QStringLiteral("O2"), QStringLiteral("Субсидии, компенсации и иные меры соц. поддержки "
                                                                       "граждан, руб.")});
    } else {
        // The newest layout keeps another header there: its name alone tells it.
        docs.texts.push_back({QStringLiteral("I2"), QStringLiteral("Задолженность за предыдущие периоды")});
    }
    docs.mergedHeader = QStringLiteral("A1:D1");
    docs.rich = {{QStringLiteral("F1"), {{QStringLiteral("Внимание:"), true}, {QStringLiteral(" данные с 4 строки"), false}}}};
    docs.validations = {{QStringLiteral("B4:B100"), QStringLiteral("DocKinds")}};

    BookSheet lines;
    lines.name = QStringLiteral("Разделы 3-6");
    lines.texts = {{QStringLiteral("A1"), QStringLiteral("Начисления")},
                   {QStringLiteral("A2"), QStringLiteral("Номер платежного документа")},
                   {QStringLiteral("B2"), QStringLiteral("Услуга")}};
    lines.formattedRowFrom = v13 ? 4 : 5;
    lines.formattedRowTo = lines.formattedRowFrom + 5;
    lines.numbers = {{QStringLiteral("Z1"), 2.5}};
    lines.formulas = {{QStringLiteral("AA1"), QStringLiteral("Z1*2")}};

    BookSheet lists;
    lists.name = QStringLiteral("Списки");
    lists.hidden = true;
    lists.texts = {{QStringLiteral("A1"), QStringLiteral("Текущий")}, {QStringLiteral("A2"), QStringLiteral("Корректировочный")}};

    BookSheet provider;
    provider.name = QStringLiteral("Услуги исполнителя");
    provider.texts = {{QStringLiteral("A1"), QStringLiteral("№")},
                      {QStringLiteral("B1"), QStringLiteral("Справочник")},
                      {QStringLiteral("C1"), QStringLiteral("Наименование")},
                      {QStringLiteral("D1"), QStringLiteral("Код")}};
    // The first provider goes to row 2 with the number 1, below the header, and an empty list
    // leaves the header alone. The columns run register, name, code, while the fields of
    // PdProvider run reg, code, name; mind this when filling the struct by position. The running
    // number is stored as text, not as a numeric cell.
    for (size_t i = 0; i < providers.size(); ++i) {
        const QString row = QString::number(static_cast<int>(i) + 2);
        provider.texts.push_back({QStringLiteral("A") + row, QString::number(static_cast<int>(i) + 1)});
        provider.texts.push_back({QStringLiteral("B") + row, providers[i].reg});
        provider.texts.push_back({QStringLiteral("C") + row, providers[i].name});
        provider.texts.push_back({QStringLiteral("D") + row, providers[i].code});
    }

    book.sheets = {docs, lines, lists, provider};
    if (v13) {
        // Here n is the position of the sheet, starting at 5 because four are already in place, so
        // the book ends with ten. The ninth is named "Раздел 9", the rest "Раздел 9.5" to "Раздел
        // 9.10"; changing the number of common sheets would shift it from its place.
        for (int n = 5; n <= 10; ++n) {
            BookSheet other;
            other.name = n == 9 ? QStringLiteral("Раздел 9") : QStringLiteral("Раздел 9.%1").arg(n);
            other.texts = {{QStringLiteral("A1"), n == 9 ? QStringLiteral("Реквизиты") : QStringLiteral("Прочее")}};
            book.sheets.push_back(other);
        }
    }
    book.definedNames = {{QStringLiteral("DocKinds"), QStringLiteral("'Списки'!$A$1:$A$2")}};
    return book;
}

}  // namespace testing_support

/*
 * Builds in memory the workbook descriptions that stand in for export templates, and writes them
 * to disk under the names the program's template list gives. ExportTemplateBook picks the sheets
 * by kind, adds the list sheet last where the kind has one, and only then alters a header or cuts
 * sheets. WriteExportTemplate passes that description to WriteBook and takes the file name from
 * TemplateList through TemplateIndexOf. Nothing is shared between calls, so each one starts from a
 * fresh description.
 */
#include "export_books.h"

#include "exchange/importgis_model.h"

#include <QDir>

namespace testing_support {

namespace {

// Every visible sheet goes through here, so all have formatted rows 3 to 6. The order of the
// headers matters: ExportTemplateBook alters the second one when asked for a changed header.
BookSheet Sheet(const QString& name, std::vector<std::pair<QString, QString>> headers) {
    BookSheet s;
    s.name = name;
    s.texts = std::move(headers);
    s.formattedRowFrom = 3;
    s.formattedRowTo = 6;
    return s;
}

// The second text is A2, so a changed header on such a sheet turns "Адрес" into "Адрес (старый)"
// and leaves the sheet's name in A1 alone.
BookSheet Plain(const QString& name) {
    return Sheet(name, {{QStringLiteral("A1"), name}, {QStringLiteral("A2"), QStringLiteral("Адрес")}});
}

// The hidden list sheet and its name, fed into a column of the first sheet.
void AddList(BookDescription& book, const QString& range) {
    // Call this after the data sheets are in the book: the list goes to the end, and front() must
    // be the sheet that gets the validation, not the list itself.
    BookSheet lists;
    lists.name = QStringLiteral("Справочники");
    lists.hidden = true;
    lists.texts = {{QStringLiteral("A1"), QStringLiteral("Да")}, {QStringLiteral("A2"), QStringLiteral("Нет")}};
    book.sheets.push_back(lists);
    // The validation refers to the name and the name to the cells of the hidden sheet, so the
    // sheet name, the range A1:A2 and YesNo must change together.
    book.definedNames = {{QStringLiteral("YesNo"), QStringLiteral("'Справочники'!$A$1:$A$2")}};
    book.sheets.front().validations = {{range, QStringLiteral("YesNo")}};
}

}  // namespace

BookDescription ExportTemplateBook(ExportTemplate kind, bool changedHeader, int sheets) {
    BookDescription book;
    using K = ExportTemplate;
    switch (kind) {
    case K::DwellingHousesUo:
    case K::DwellingHousesRso: {
        BookSheet s = Plain(QStringLiteral("Сведения о ЖД"));
        s.texts.push_back({QStringLiteral("B2"), QStringLiteral("ФИАС")});
        s.mergedHeader = QStringLiteral("A1:C1");
        book.sheets = {s};
        AddList(book, QStringLiteral("H3:H100"));
        break;
    }
    case K::ApartmentHousesUo: {
        const char* names[] = {"Характеристики МКД", "Лифты", "Сети", "Конструкции", "Нежилые помещения",
                               "Помещения ОИ", "Подъезды", "Комнаты", "Блоки", "Жилые помещения"};
        // With the list sheet added below, the book has eleven sheets, and the list is the last of
        // them.
        for (const char* n : names) book.sheets.push_back(Plain(QString::fromUtf8(n)));
        book.sheets.front().mergedHeader = QStringLiteral("A1:C1");
        AddList(book, QStringLiteral("K3:K100"));
        break;
    }
    case K::ApartmentHousesRso: {
        const char* names[] = {"Характеристики МКД", "Нежилые помещения", "Блоки", "Жилые помещения"};
        for (const char* n : names) book.sheets.push_back(Plain(QString::fromUtf8(n)));
        book.sheets.front().mergedHeader = QStringLiteral("A1:C1");
        AddList(book, QStringLiteral("C3:C100"));
        break;
    }
    case K::Accounts: {
        book.sheets = {Sheet(QStringLiteral("Основные сведения"),
                             {{QStringLiteral("A1"), QStringLiteral("№ записи")},
                              {QStringLiteral("B1"), QStringLiteral("Номер ЛС (иной идентификатор потребителя)")},
                              {QStringLiteral("C1"), QStringLiteral("Идентификатор ЖКУ")},
                              {QStringLiteral("D1"), QStringLiteral("Тип лицевого счета")},
                              {QStringLiteral("E1"), QStringLiteral(" Является нанимателем? ")}}),
                       Sheet(QStringLiteral("Помещения"), {{QStringLiteral("A1"), QStringLiteral("№ записи")},
                                                           {QStringLiteral("B1"), QStringLiteral("Адрес")}})};
        // Column E is the tenant question of the first sheet; the list starts at row 3, where the
        // formatted rows begin.
        AddList(book, QStringLiteral("E3:E100"));
        break;
    }
    case K::Payments:
        book.sheets = {Sheet(QStringLiteral("Основные сведения"),
                             {{QStringLiteral("A1"), QStringLiteral("№ строки")},
                              {QStringLiteral("B1"), QStringLiteral("Сумма средств, принятых в качестве Платежа")},
                              {QStringLiteral("C1"), QStringLiteral("Дата внесения платы")},
                              {QStringLiteral("F1"), QStringLiteral("Идентификатор платежного документа")}})};
        break;
    // Both readings kinds give the same book; they differ only in the index, and so in the file
    // name, that TemplateIndexOf leads to.
    case K::FlatReadings:
    case K::HouseReadings:
        book.sheets = {Sheet(QStringLiteral("Показания"),
                             {{QStringLiteral("A1"), QStringLiteral("Адрес дома")},
                              {QStringLiteral("B1"), QStringLiteral("Номер ПУ в ГИС ЖКХ")},
                              {QStringLiteral("C1"), QStringLiteral("Коммунальный ресурс")},
                              {QStringLiteral("D1"), QStringLiteral("Значение показания (Т1)")},
                              {QStringLiteral("G1"), QStringLiteral("Дата снятия показания")},
                              {QStringLiteral("H1"), QStringLiteral("Статус обработки")}})};
        break;
    }
    // The second text is B1 for accounts, payments and readings, and A2 for the house sheets. The
    // first text keeps its value, so only one header cell differs.
    if (changedHeader && !book.sheets.empty() && book.sheets.front().texts.size() > 1)
        book.sheets.front().texts[1].second += QStringLiteral(" (старый)");
    // The count includes the hidden list sheet: accounts have three sheets, so 2 drops just the
    // list, while 3 or more changes nothing.
    if (sheets > 0 && static_cast<int>(book.sheets.size()) > sheets) {
        // The list sheet is last, so any cut removes it first. The name and the validation that
        // lead to it must go too, or they would point at a sheet that is not in the book.
        book.sheets.resize(sheets);
        book.definedNames.clear();
        book.sheets.front().validations.clear();
    }
    return book;
}

// The Uo and Rso kinds of a house template share an index, since the organisation type is given to
// TemplateList separately. The numbers follow that list's order and must change with it.
int TemplateIndexOf(ExportTemplate kind) {
    switch (kind) {
    case ExportTemplate::DwellingHousesUo:
    case ExportTemplate::DwellingHousesRso: return 0;
    case ExportTemplate::ApartmentHousesUo:
    case ExportTemplate::ApartmentHousesRso: return 1;
    case ExportTemplate::Accounts: return 2;
    case ExportTemplate::FlatReadings: return 4;
    case ExportTemplate::HouseReadings: return 5;
    case ExportTemplate::Payments: return 6;
    }
    return -1;
}

// The kind decides the contents and orgType the file name, and nothing here ties them together: a
// caller that writes an Rso kind must pass the matching orgType, as the default is "УО".
QString WriteExportTemplate(ExportTemplate kind, const QString& folder, const QString& orgType, bool changedHeader,
                            int sheets) {
    // mkpath also creates missing parent folders and accepts one that exists, so several templates
    // can go into the same folder.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(exchange::TemplateList(orgType, QString()).at(TemplateIndexOf(kind)));
    WriteBook(ExportTemplateBook(kind, changedHeader, sheets), path);
    return path;
}

}  // namespace testing_support

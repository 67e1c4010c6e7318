// xlsxdump: prints the cells of a workbook, one line per cell that holds a value, a formula or a style, sheet by sheet:
//
//   xlsxdump FILE [SHEET]
//
//   <sheet>\t<reference>\t<kind>\t<value>\t<format>
//
// kind is empty, text, number, date, boolean or error; a number is written in its shortest exact form with ".",
// a date "dd.mm.yyyy" (with the time when it has one), a formula as "=<formula>" after the value; the format is the
// cell's number format code. Hidden sheets are marked "(hidden)" in a line of their own before their cells.
// SHEET limits the output to the sheet of that exact name. Exits with 1 when the file cannot be read.
#include "platform/numeric_locale.h"
#include "platform/read_limits.h"
#include "platform/xlsx/workbook.h"
#include "tool_io.h"

#include <QCoreApplication>
#include <QStringList>

#include <new>

namespace {

const char* KindName(xlsx::CellKind kind) {
    switch (kind) {
    case xlsx::CellKind::Empty: return "empty";
    case xlsx::CellKind::Text: return "text";
    case xlsx::CellKind::Number: return "number";
    case xlsx::CellKind::Date: return "date";
    case xlsx::CellKind::Boolean: return "boolean";
    case xlsx::CellKind::Error: return "error";
    }
    return "";
}

QString OneLine(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    UseCNumbers();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        Print(QStringLiteral("usage: xlsxdump FILE [SHEET]\n"));
        return 1;
    }
    try {
        auto book = xlsx::Workbook::Open(args[0]);
        if (!book->Warning().isEmpty()) Print(QStringLiteral("warning: ") + book->Warning() + QLatin1Char('\n'));
        for (int s = 0; s < book->SheetCount(); ++s) {
            xlsx::Worksheet* sheet = book->Sheet(s);
            if (args.size() == 2 && sheet->Name() != args[1]) continue;
            if (book->IsHidden(s)) Print(sheet->Name() + QStringLiteral("\t(hidden)\n"));
            // The cells the sheet holds, in order: a sparse sheet is not walked cell by cell over its used range.
            sheet->VisitCells([&](int r, int c) {
                const xlsx::CellValue v = sheet->Value(r, c);
                const QString format = sheet->NumberFormat(r, c);
                if (v.kind == xlsx::CellKind::Empty && v.formula.isEmpty() && sheet->CellStyle(r, c) == 0) return;
                QString value = OneLine(v.ToText());
                if (!v.formula.isEmpty()) value += QStringLiteral(" =") + OneLine(v.formula);
                Print(QStringList{sheet->Name(), xlsx::CellReference(r, c), QLatin1String(KindName(v.kind)), value,
                                  format}
                          .join(QLatin1Char('\t')) +
                      QLatin1Char('\n'));
            });
        }
    } catch (const readlimits::Refusal& refusal) {
        Print(QStringLiteral("error: ") + readlimits::RefusalMessage(args[0], refusal) + QLatin1Char('\n'));
        return 1;
    } catch (const std::bad_alloc&) {
        Print(QStringLiteral("error: ") + readlimits::OutOfMemoryMessage(args[0]) + QLatin1Char('\n'));
        return 1;
    } catch (const std::exception& e) {
        Print(QStringLiteral("error: ") + QString::fromStdString(e.what()) + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}

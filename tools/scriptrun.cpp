// scriptrun: compiles a script as a main script, runs it and prints what it showed and what it gave.
//
//   scriptrun [--template DOC] [--document OUT] FILE
//
// --template loads DOC (our container, RTF or HTML) as the report document the script fills (FINDTABLE finds its
// tables). --document writes the report document after the run, the tables the script created appended at its
// end; the format follows OUT's extension: .pdf, .rtf, .docx, .html, .txt (UTF-16) or our container otherwise.
// FILE is read as UTF-8, or as Windows-1251 when it is not valid UTF-8. Every message box the run shows is
// printed as "message: <text>" (and answered as Esc would); then the result as one line:
//   N <number>                    shortest decimal text with "."; integers without a point
//   C <text>
//   D dd.mm.yyyy | DT dd.mm.yyyy hh:mm:ss
//   L .T. | L .F.
//   U                             empty (or null)
// A compile error prints "error: <error text>" and exits with 1; a run-time error "error: <message>" and
// exits with 2. Output is UTF-8.
#include "common/dates.h"
#include "common/messages.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/writers.h"
#include "script/builtins.h"
#include "script/builtins_reporttables.h"
#include "tool_io.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <charconv>

namespace {

// Prints each box as it is shown.
class PrintingMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        Print(QStringLiteral("message: ") + text + QLatin1Char('\n'));
        return CancelButtonResult(buttons);
    }
};

QString NumberText(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

QString ResultLine(const Value& v) {
    switch (v.Kind()) {
    case ValueKind::Empty:
    case ValueKind::Null: return QStringLiteral("U");
    case ValueKind::Logical: return v.RawLogical() ? QStringLiteral("L .T.") : QStringLiteral("L .F.");
    case ValueKind::Integer: return QStringLiteral("N ") + QString::number(v.RawInteger());
    case ValueKind::Currency: return QStringLiteral("N ") + CurrencyToText(v.RawCurrency());
    case ValueKind::Float: return QStringLiteral("N ") + NumberText(v.RawFloat());
    case ValueKind::Date: {
        const double d = v.RawFloat();
        const bool hasTime = d != static_cast<double>(static_cast<long long>(d));
        return hasTime ? QStringLiteral("DT ") + FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), d)
                       : QStringLiteral("D ") + FormatDateTime(QStringLiteral("dd.mm.yyyy"), d);
    }
    case ValueKind::Text: return QStringLiteral("C ") + v.RawText();
    }
    return QStringLiteral("U");
}

// Writes the document in the format its file name asks for.
bool WriteDocument(const richdoc::Document& doc, const QString& path, QString* error) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf")) return richdoc::WritePdf(doc, path, error);
    if (ext == QLatin1String("rtf")) return richdoc::WriteRtfFile(doc, path, error);
    if (ext == QLatin1String("docx")) return richdoc::WriteDocxFile(doc, path, error);
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return richdoc::WriteHtml(doc, path, QFileInfo(path).completeBaseName(), QFileInfo(path).completeBaseName(),
                                  error);
    if (ext == QLatin1String("txt")) return richdoc::WriteTextFile(doc, path, richdoc::TextEncoding::Unicode, error);
    return richdoc::SaveContainerFile(doc, path, error);
}

}  // namespace

int main(int argc, char** argv) {
    // Documents lay out text with fonts, which needs a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString templatePath, documentPath, path;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if ((arg == QLatin1String("--template") || arg == QLatin1String("--document")) && i + 1 < argc)
            (arg == QLatin1String("--template") ? templatePath : documentPath) = QString::fromLocal8Bit(argv[++i]);
        else if (path.isEmpty() && !arg.startsWith(QLatin1String("--")))
            path = arg;
        else
            usage = true;
    }
    if (usage || path.isEmpty()) {
        std::fputs("usage: scriptrun [--template DOC] [--document OUT] FILE\n", stderr);
        return 64;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "scriptrun: cannot read %s\n", qPrintable(path));
        return 66;
    }
    const QString text = ReadScript(file.readAll());

    PrintingMessages messages;
    SetMessageService(&messages);
    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer analyzer;
    analyzer.Vars = &vars;
    analyzer.Arrays = &arrays;
    analyzer.Procs = &procs;
    if (!templatePath.isEmpty()) {
        const richdoc::LoadResult loaded = richdoc::LoadDocumentFile(templatePath, ReportDocument(analyzer));
        if (!loaded.ok) {
            std::fprintf(stderr, "scriptrun: cannot read %s: %s\n", qPrintable(templatePath), qPrintable(loaded.error));
            return 66;
        }
    }
    TOperList code;
    try {
        analyzer.Compile(text);
        analyzer.GetCode(code);
    } catch (const ESyntaxError& e) {
        Print(QStringLiteral("error: ") + e.Text() + QLatin1Char('\n'));
        return 1;
    }
    try {
        const Value result = analyzer.Run(code);
        Print(ResultLine(result) + QLatin1Char('\n'));
        if (!documentPath.isEmpty()) {
            AppendCreatedReportTables(analyzer);
            QString error;
            if (!WriteDocument(ReportDocument(analyzer), documentPath, &error)) {
                Print(QStringLiteral("error: ") + error + QLatin1Char('\n'));
                return 3;
            }
        }
    } catch (const std::exception& e) {
        Print(QStringLiteral("error: ") + ScriptErrorMessage(e) + QLatin1Char('\n'));
        return 2;
    }
    SetMessageService(nullptr);
    return 0;
}

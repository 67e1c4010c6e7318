// scriptrun: compiles a script as a main script, runs it and prints what it showed and what it gave.
//
//   scriptrun FILE
//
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
#include "script/builtins.h"
#include "tool_io.h"

#include <QCoreApplication>
#include <QFile>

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: scriptrun FILE\n", stderr);
        return 64;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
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
    } catch (const std::exception& e) {
        Print(QStringLiteral("error: ") + ScriptErrorMessage(e) + QLatin1Char('\n'));
        return 2;
    }
    SetMessageService(nullptr);
    return 0;
}

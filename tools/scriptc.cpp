// scriptc: compiles a script and prints its operations, one a line (number, operation code, operands, target).
//
//   scriptc [--context TEXT] FILE          a main script
//   scriptc --proc [--context TEXT] FILE   a procedure library (PROCEDURE / FUNCTION blocks)
//
// FILE is read as UTF-8, or as Windows-1251 when it is not valid UTF-8. A compile error prints
// "error: <error text>" and exits with 1.
#include "script/analyzer.h"
#include "script/codedump.h"
#include "tool_io.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

// Registers every procedure of a library before compiling it, so a procedure may call one defined further down:
// a line whose first word is a prefix of PROCEDURE or FUNCTION (4 letters or more) names one by its second word.
void RegisterProcedures(const QString& text, TProcs& procs) {
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\n\r|\r|\n")))) {
        const QStringList words = raw.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2) continue;
        const QString first = words[0].toUpper();
        if (first.size() >= 4 && (QStringLiteral("PROCEDURE").startsWith(first) ||
                                  QStringLiteral("FUNCTION").startsWith(first)))
            procs.Add(words[1], QString(), false);
    }
}

int Usage() {
    std::fputs("usage: scriptc [--proc] [--context TEXT] FILE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool library = false;
    QString context;
    QString path;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--proc")) {
            library = true;
        } else if (arg == QLatin1String("--context") && i + 1 < argc) {
            context = QString::fromLocal8Bit(argv[++i]);
        } else if (path.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            path = arg;
        } else {
            return Usage();
        }
    }
    if (path.isEmpty()) return Usage();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "scriptc: cannot read %s\n", qPrintable(path));
        return 2;
    }
    const QString text = ReadScript(file.readAll());

    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer analyzer;
    analyzer.Vars = &vars;
    analyzer.Arrays = &arrays;
    analyzer.Procs = &procs;
    analyzer.Context = context;
    analyzer.Mode = library ? 2 : 1;
    if (library) RegisterProcedures(text, procs);
    try {
        analyzer.Compile(text);
    } catch (const ESyntaxError& e) {
        Print(QStringLiteral("error: ") + e.Text() + QLatin1Char('\n'));
        return 1;
    }
    Print(DumpCode(analyzer.Operations(), CodeDumpNames{&vars, &arrays, &procs}));
    return 0;
}

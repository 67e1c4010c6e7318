// scriptrun: compiles a script as a main script, runs it and prints what it showed and what it gave.
//
//   scriptrun [--db mysql://USER:PASSWORD@HOST:PORT/DATABASE [--account CODE] [--proc LIBRARY]]
//             [--template DOC] [--document OUT] FILE
//
// The script starts with the standard variables ("Дата", "ДатНач", "NPP", "Excel", "KeyReport"...) set for the
// working month: the current month, or with --db the information base's. --db runs the script against an
// information base: the working month is its `setup` row's, with the month's tariffs, VAT and penalty percents,
// main suppliers and charged services read as the program reads them at start; scripts read and write its tables. A password left
// out of the address is read from the environment variable BILLING_DB_PASSWORD (so it need not appear in the
// process list). --account binds the personal account with that code as the script's current account, in its
// charge environment (the month's tariffs, the service formulas as procedures, the services of the fixed
// methods), so that ACCRUALS and LISTNACSERV give the account's charges; --proc compiles the procedure library
// in LIBRARY (PROCEDURE/FUNCTION blocks) first, so the script can call them.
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
#include "platform/numeric_locale.h"
#include "database/dmform.h"
#include "platform/richdoc/fonts.h"
#include "common/dates.h"
#include "common/messages.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/writers.h"
#include "script/builtins.h"
#include "script/builtins_reporttables.h"
#include "script/account_charges.h"
#include "script/charges.h"
#include "script/environment.h"
#include "script/month_state.h"
#include "script/script_tables.h"
#include "tool_io.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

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

// Connects the data module to the information base of a mysql:// address. False after printing why.
bool OpenDatabase(const QString& address, TDMform& dm) {
    const QUrl url(address);
    if (!url.isValid() || url.scheme() != QLatin1String("mysql") || url.path().size() < 2) {
        std::fprintf(stderr, "scriptrun: bad address %s\n", qPrintable(address));
        return false;
    }
    QString password = url.password();
    if (password.isEmpty()) password = qEnvironmentVariable("BILLING_DB_PASSWORD");
    const QString database = url.path().mid(1);
    return dm.Connection(url.host(), QStringLiteral("mysql-5"), url.userName(), password, database, url.port(3306));
}

}  // namespace

int main(int argc, char** argv) {
    // Documents lay out text with fonts, which needs a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    UseCNumbers();
    richdoc::InstallDocumentFontSubstitutions();
    QString templatePath, documentPath, path, dbAddress, accountCode, procPath;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if ((arg == QLatin1String("--template") || arg == QLatin1String("--document")) && i + 1 < argc)
            (arg == QLatin1String("--template") ? templatePath : documentPath) = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--db") && i + 1 < argc)
            dbAddress = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--account") && i + 1 < argc)
            accountCode = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--proc") && i + 1 < argc)
            procPath = QString::fromLocal8Bit(argv[++i]);
        else if (path.isEmpty() && !arg.startsWith(QLatin1String("--")))
            path = arg;
        else
            usage = true;
    }
    if (usage || path.isEmpty() || (dbAddress.isEmpty() && !(accountCode.isEmpty() && procPath.isEmpty()))) {
        std::fputs("usage: scriptrun [--db mysql://USER:PASSWORD@HOST:PORT/DATABASE [--account CODE] "
                   "[--proc LIBRARY]] [--template DOC] [--document OUT] FILE\n",
                   stderr);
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
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    // The working month is the current one unless the information base names its own.
    {
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(tdt::Today(), y, m, d);
        dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
    }
    TServiceCharges charges(dm);
    if (!dbAddress.isEmpty()) {
        if (!OpenDatabase(dbAddress, dm)) return 69;
        // The working month and its state (tariffs, VAT and penalty percents, services) as the program's
        // start-up reads them.
        try {
            monthstate::ReadWorkingMonth(dm);
            charges.Install();
            monthstate::LoadWorkingMonthState(dm, dm.Registers(), charges);
        } catch (const sql::Error& e) {
            std::fprintf(stderr, "scriptrun: %s\n", qPrintable(e.Message()));
            return 69;
        }
    }
    // The standard variables, with or without an information base, so a script that reads them runs alike.
    const double work = dm.Month().WorkDate;
    std::unique_ptr<TVars> vars = CreateStdVars(work, QStringLiteral("e"), WorkPeriod(work), WorkPeriod(work));
    TArrays arrays;
    std::unique_ptr<TProcs> procs = std::make_unique<TProcs>();
    QStringList library;
    if (!procPath.isEmpty()) {
        QFile lib(procPath);
        if (!lib.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "scriptrun: cannot read %s\n", qPrintable(procPath));
            return 66;
        }
        library = ReadScript(lib.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    }
    // With an account the script runs in that account's charge environment: every service formula as a
    // procedure "EvalService<id>" besides the library, the services of the fixed methods, and the working-month
    // charges of the register sums.
    QString fixedServices;
    qint64 accountId = 0, houseId = 0;
    try {
        if (!accountCode.isEmpty()) {
            auto acc = dm.OpenRead({QStringLiteral("select `id`, `addres` from `accounts` where `code`=:code")},
                                   {{QStringLiteral("code"), accountCode}});
            if (acc->IsEmpty()) {
                std::fprintf(stderr, "scriptrun: no account %s\n", qPrintable(accountCode));
                return 65;
            }
            accountId = acc->AsInteger("id");
            houseId = acc->AsInteger("addres");
            library = BuildServiceScript(dm, charges.ServiceList, &library, fixedServices, QString());
        }
        if (!library.isEmpty()) procs = CompileProcFile(library, *vars, arrays);
    } catch (const ESyntaxError& e) {
        Print(QStringLiteral("error: ") + e.Text() + QLatin1Char('\n'));
        return 1;
    } catch (const std::exception& e) {
        Print(QStringLiteral("error: ") + ScriptErrorMessage(e) + QLatin1Char('\n'));
        return 2;
    }
    TLexicalAnalyzer analyzer;
    analyzer.Vars = vars.get();
    analyzer.Arrays = &arrays;
    analyzer.Procs = procs.get();
    analyzer.SetWorkDate(work);  // the session's month, also without an information base
    if (!dbAddress.isEmpty()) {
        analyzer.LendModule(&dm);
        ScriptTables(analyzer).AccountCode = accountCode;
        if (accountId > 0) BindChargeAccount(analyzer, accountId, houseId, fixedServices);
    }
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
    SetShell(nullptr);
    return 0;
}

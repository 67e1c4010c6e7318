// Fuzz target of the script engine: every input is compiled as a main script and, when it compiles, run with a
// step limit. A crash, a sanitizer report or a hang is a finding; an error that ends the run is not.
#include "common/messages.h"
#include "script/analyzer.h"
#include "script/builtins.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

class SilentMessages : public MessageService {
public:
    int MessageDlg(const QString&, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        return CancelButtonResult(buttons);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "script_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static SilentMessages messages;
    SetMessageService(&messages);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer an;
    an.Vars = &vars;
    an.Arrays = &arrays;
    an.Procs = &procs;
    an.StepLimit = 20000;
    TOperList code;
    try {
        an.Compile(text);
        an.GetCode(code);
    } catch (const ESyntaxError&) {
        return 0;
    }
    try {
        an.Run(code);
    } catch (const std::exception&) {
        // An error that ends the run (a conversion, a division by zero, a bad argument...): the program's run
        // sites catch and show these, so they are no finding.
    }
    return 0;
}

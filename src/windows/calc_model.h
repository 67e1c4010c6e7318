// The formula calculator without its window: every line of a text is compiled and run as a script of its own
// against the current account, and its value is shown typed and formatted. All lines of one calculation share a
// variable table (and an array table), so a line may assign what later lines use. The self-test of the main
// window's command "test" runs a fixed sample script the same way.
#pragma once

#include "database/model_result.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

class TDMform;

// Display styles of the result pane.
enum TCalcStyle : int {
    csOther = 0,     // empty results, times
    csNumber = 9,
    csText = 10,
    csDate = 11,
    csLogical = 12,
    csError = -1,    // a line that failed: its error text
};

// One line of the result pane.
struct TCalcLine {
    QString Text;
    QString KindName;  // "Цифровой", "Логический", "Символьный", "Дата", "Время"; empty otherwise
    int Style = csOther;
    bool operator==(const TCalcLine&) const = default;
};

// The shown text, kind name and style of a value. Numbers (of any width, floats and currency) are grouped by
// thousands with CurrencyDecimals places, trailing fraction zeros and then a trailing "." dropped; a text longer
// than 21 characters gives the general format instead. Logical values are "Да"/"Нет"; a date shows its date and
// time, a time alone (day 30.12.1899) its time; empty and null give an empty line.
TCalcLine FormatCalcValue(const ::Value& value, int currencyDecimals = 2);

// The class name that error texts give for an exception leaving a script.
QString ExceptionClassName(const std::exception& error);

class TFormulaCalculator {
public:
    // Lines run in the working month of the data module's session. Without a data module lines run without
    // tables (a field read is then a run-time error) in the working month of workDate.
    explicit TFormulaCalculator(TDMform* dm, double workDate = 0) : dm_(dm), workDate_(workDate) {}

    struct Outcome {
        std::vector<TCalcLine> Lines;  // one per line run (a calculation ended early has fewer)
        QStringList Errors;            // error texts of the calculation, in order
        bool Ran = false;              // false for an empty text: nothing happened
        bool Stopped = false;          // the cancel check ended the calculation
    };

    // Runs the lines of the text (trimmed as a whole; a trailing "=" of a line is dropped; a blank line gives an
    // empty result). A syntax error ends the calculation at its line; a run-time error marks its line and the
    // calculation goes on; a run stopped by the cancel check ends the calculation.
    Outcome Calculate(const QString& text);

    // Asked by every script run of a calculation at its cancel checks (the window lets events through and
    // answers whether Esc was pressed); true stops the run. Unset: the process-wide check stays as it is.
    std::function<bool()> CancelCheck;
    int CurrencyDecimals = 2;

    // The value of the last line that ran without an error.
    const ::Value& LastResult() const { return last_; }

    // The account lines run against is the `CurrentId` of the `accounts` entry of the table registry when one
    // is known, else the account of the shell's current account code, else the account with the lowest id.
    // This is the first of them; 0 when the registry knows none.
    qint64 CurrentAccountId() const;

private:
    TDMform* dm_;
    double workDate_;
    ::Value last_;
    bool cancelled_ = false;
};

// The sample script of the self-test: assignments, unary minus, arrays of one and two dimensions, text
// concatenation and the message built-in; its lines are separated by carriage returns alone.
QString SelfTestScript();

// The self-test: runs the sample script against the shell's current account (positioned by its code in the
// accounts ordered by code; the first of them when no account has that code). The script shows its message;
// an error is refused with its text. Done when the script ran.
ModelResult<> TestCalc(TDMform& dm);

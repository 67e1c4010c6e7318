// The compact form of compiled code against the operation-by-operation run: for each script both give the same
// result or error, leave the same variables behind, stop at the same operation under every step limit, ask the
// cancel hook at the same points and stop at the same place on the data module's error mark.
#include "script_fixture.h"

#include "common/shell_services.h"
#include "database/dmform.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a run left: its result or error text, the error flag and every variable's value.
struct Outcome {
    QString result;
    bool errorFlag = false;
    QStringList vars;
    bool operator==(const Outcome&) const = default;
};

QString Show(const Value& v) {
    switch (v.Kind()) {
    case ValueKind::Empty: return QStringLiteral("empty");
    case ValueKind::Null: return QStringLiteral("null");
    case ValueKind::Text: return QStringLiteral("text:") + v.RawText();
    case ValueKind::Integer: return QStringLiteral("int%1:%2").arg(int(v.Width())).arg(v.RawInteger());
    case ValueKind::Currency: return QStringLiteral("cur:%1").arg(v.RawCurrency());
    case ValueKind::Logical: return v.RawLogical() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueKind::Float: return QStringLiteral("float:") + QString::number(v.RawFloat(), 'g', 17);
    case ValueKind::Date: return QStringLiteral("date:") + QString::number(v.RawFloat(), 'g', 17);
    }
    return QString();
}

// Runs the text twice on one analyzer (the second run meets what the first left in the frames), with the
// compact form on or off.
Outcome RunBoth(const QString& text, bool compact, std::int64_t stepLimit,
                const std::function<void(ScriptRunner&)>& prepare = {}) {
    ScriptRunner r;
    r.an.CompactCode = compact;
    r.an.StepLimit = stepLimit;
    if (prepare) prepare(r);
    Outcome o;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            o.result += Show(r.Run(text)) + QLatin1Char(';');
        } catch (const std::exception& e) {
            o.result += QStringLiteral("error:") + ScriptErrorMessage(e) + QLatin1Char(';');
        }
        o.errorFlag = o.errorFlag || r.an.ErrorFlag;
    }
    for (int i = 0; i < r.vars.Count(); ++i) o.vars << r.vars.Item(i).Name + QLatin1Char('=') + Show(r.vars.GetValue(i));
    return o;
}

const char* const kScripts[] = {
    // the benchmark's loops, small
    "n = 4\nb = 3.25\nc = 0.5\ns = 0\nFOR a = 1 TO n\n  s = s + (a * b + c)\nENDFOR\nRETURN s",
    "tar = 3.25\npeople = 2\nlim = 150\nt = 0\nFOR j = 1 TO 2\n  FOR vol = 0 TO 3\n    norm = vol * 0.5\n"
    "    IF vol > 0\n      s = ROUND(vol * tar, 2)\n    ELSE\n      s = norm * people * tar\n    ENDIF\n"
    "    IF s > lim\n      s = lim + (s - lim) * 1.5\n    ENDIF\n    k = s * 20 / 100\n"
    "    IF people = 0 .OR. tar = 0\n      s = 0\n    ENDIF\n    t = t + (s + k - (s * 2 - s * 2))\n"
    "  ENDFOR\nENDFOR\nRETURN t",
    // texts, integers, logicals and dates through joined operations
    "x = \"ab\"\nFOR i = 1 TO 3\n  x = x + STR(i, 1)\nENDFOR\ny = x + \"c\" + \"d\"\nRETURN y",
    "i = FLOOR(7.5)\nj = i * 2 + 1 - i\nk = j * j * j\nRETURN k / 2",
    "a = .T.\nb = 1 > 2 .OR. a\nc = FLOOR(5) .AND. FLOOR(3)\nd = b .AND. 2 < 1\nRETURN c",
    "d = CTOD(\"01.03.2024\")\ne = d - 1 + 2 - 1\nf = e - d\nIF e > d - 1\n  g = 1\nENDIF\nRETURN f",
    "x = \"12,5\"\ny = x * 2 + 1\nz = \"3\" * \"4\" - 1\nRETURN y + z",
    "x = 1\nIF x > 2\n  x = 10\nENDIF",
    "IF 1\n  x = 1\nELSE\n  x = 2\nENDIF\nIF \"True\"\n  y = 3\nENDIF\nRETURN x",
    // errors inside joined operations and chains
    "x = \"abc\"\ny = 0\ny = 2 * 3 + x\nRETURN y",
    "y = 0\ny = 1 + 2 / (3 - 3)\nRETURN y",
    "s = 0\nFOR i = 1 TO 5\n  s = s + 10 / (3 - i)\nENDFOR",
    // loops: bounds each pass, LOOP, EXIT, DO WHILE, DO CASE, a variable turned into a text or an integer
    "n = 3\ns = 0\nFOR I = 1 TO n\n  s = s * 10 + I\n  n = 2\nENDFOR\nRETURN s",
    "s = 0\nFOR I = 3 TO 1 STEP (-1)\n  s = s * 10 + I\nENDFOR\nFOR I = 0 TO 1 STEP 0.25\n  s = s + I\nENDFOR",
    "s = 0\nFOR I = 1 TO 3\n  s = s * 10 + I\n  I = FLOOR(I)\nENDFOR\nFOR J = 1 TO 3\n  s = s + J\n  J = \"3\"\nENDFOR",
    "t = 0\nFOR K = 1 TO 2\n  FOR J = 1 TO 10\n    t = t + J\n    IF J = 2\n      EXIT\n    ENDIF\n  ENDFOR\nENDFOR\nRETURN t",
    "s = 0\nFOR I = 1 TO 6\n  IF MOD(I, 2) = 0\n    LOOP\n  ENDIF\n  s = s * 10 + I\nENDFOR\nRETURN I",
    "s = 0\nI = 0\nDO WHILE I < 6\n  I = I + 1\n  IF MOD(I, 2) = 0\n    LOOP\n  ENDIF\n  s = s * 10 + I\nENDDO",
    "s = 0\nFOR I = 1 TO 2\n  K = 0\n  DO WHILE K < 3\n    K = K + 1\n    IF K = 2\n      LOOP\n    ENDIF\n"
    "    s = s * 10 + K\n  ENDDO\nENDFOR",
    "s = 0\nFOR I = 1 TO 4\n  DO CASE\n  CASE I = 1\n    s = s + 1\n  CASE I < 3\n    s = s + 20\n  OTHERWISE\n"
    "    s = s + 300\n  ENDCASE\nENDFOR\nRETURN s",
    "s = 0\nFOR I = 1 TO 3\n  s = s + I\n  IF I = 2\n    RETURN s * 100\n  ENDIF\nENDFOR",
    "x = 0\nDO WHILE x < 5\n  x = x + 2\nENDDO\nRETURN x",
    "5",
    "x = 2 ^ 3 + 50 % 10 - 7 / 2",
};

}  // namespace

TEST(CompactCode, SameOutcomeAsTheOperationByOperationRun) {
    for (const char* text : kScripts) {
        const QString script = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(RunBoth(script, true, 1000000), RunBoth(script, false, 1000000));
    }
}

// Every step limit stops both runs after the same operation, with the same variables set.
TEST(CompactCode, EveryStepLimitStopsAtTheSameOperation) {
    for (const char* text : kScripts) {
        const QString script = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        for (int limit = 1; limit <= 400; ++limit) {
            const Outcome fast = RunBoth(script, true, limit);
            const Outcome slow = RunBoth(script, false, limit);
            EXPECT_EQ(fast, slow) << "step limit " << limit;
            if (fast != slow) break;
            if (!fast.result.contains(QStringLiteral("ran more than"))) break;  // the limit no longer bites
        }
    }
}

// The cancel hook is asked at the same operations (it sees the same variables), and the data module's error
// mark set from it stops both runs at the same place.
TEST(CompactCode, CancelHookAndErrorMarkMeetTheSamePoints) {
    const QString script = QStringLiteral("s = 0\nFOR i = 1 TO 3000\n  s = s + i * 2\n  IF s < 0\n    s = 0\n  ENDIF\n"
                                          "  t = i\nENDFOR\nRETURN s");
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark ? "error mark set by the hook" : "hook only");
        QStringList seen[2];
        Outcome outcome[2];
        for (const bool compact : {true, false}) {
            TDMform dm(Shell());
            TVars* vars = nullptr;
            QStringList& log = seen[compact];
            TLexicalAnalyzer::CancelRequested = [&] {
                const int s = vars->IndexOf(QStringLiteral("S"), {}, 1);
                const int t = vars->IndexOf(QStringLiteral("T"), {}, 1);
                log << Show(vars->GetValue(s)) + QLatin1Char('/') + (t >= 0 ? Show(vars->GetValue(t)) : QString());
                if (mark && log.size() == 2) dm.Registers().MarkError();
                return false;
            };
            outcome[compact] = RunBoth(script, compact, 0, [&](ScriptRunner& r) {
                vars = &r.vars;
                r.an.LendModule(&dm);
            });
            TLexicalAnalyzer::CancelRequested = nullptr;
        }
        EXPECT_GE(seen[1].size(), 2);
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_EQ(outcome[1], outcome[0]);
    }
}

// A list keeps running right after the variable table it was translated for has grown and moved.
TEST(CompactCode, ARunAfterTheVariableTableMovedReadsTheMovedValues) {
    ScriptRunner r;
    r.an.Compile(QStringLiteral("x = 2\ny = x * 3 + 1\nRETURN y"));
    TOperList code;
    r.an.GetCode(code);
    EXPECT_EQ(r.an.Run(code), Value(7.0));
    EXPECT_EQ(r.an.Run(code), Value(7.0));  // a list without a loop is translated on its second run
    for (int i = 0; i < 1000; ++i) r.vars.Add(QStringLiteral("V%1").arg(i), Value(i), 1, {});
    r.vars.PutValue(r.vars.IndexOf(QStringLiteral("Y"), {}, 1), Value(0.0));
    EXPECT_EQ(r.an.Run(code), Value(7.0));
    EXPECT_EQ(r.vars.GetValue(r.vars.IndexOf(QStringLiteral("Y"), {}, 1)), Value(7.0));
}
